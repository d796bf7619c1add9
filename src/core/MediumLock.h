#pragma once
// One run at a time on a backup's folder. A backup replaces many files of a folder on a medium
// (a stick, a share) that other installations of the program may be using at the same moment:
// two backups there at once would clear each other's part copies and interleave their renames,
// and a restore reading there while a backup replaces it would read half of each. A run holds
// the folder's lock for as long as it works there: a backup alone, restores and updates
// together but never beside a backup.
//
// The lock is an open-file-description lock on a file of the program's own name in the folder:
// the system lets it go when the run ends, or the program ends or is killed, so a run cut off
// never blocks the next; the file's mere presence means nothing. A folder whose file system
// cannot lock, or where the file cannot be made (a read-only medium a restore reads), is used
// as it is, unlocked.
#include <QString>

namespace torvex {

// The lock's file in a backup's folder. No backup is ever named so: no listing, restore or
// clean-up takes it for one.
inline constexpr char MediumLockName[] = ".torvex.lock";

class MediumLock {
public:
    enum class Kind {
        Exclusive, // a backup, which replaces what the folder holds
        Shared,    // a restore or an update, which only reads it
    };

    // Tries the lock of `folder` (an existing folder), without waiting.
    MediumLock(const QString& folder, Kind kind);
    ~MediumLock();
    MediumLock(const MediumLock&) = delete;
    MediumLock& operator=(const MediumLock&) = delete;

    // Another run holds the lock in a way that excludes this one: the run must not go on.
    bool busy() const { return busy_; }
    // The lock is held (false also where the folder cannot be locked, and the run goes on).
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
    bool busy_ = false;
};

} // namespace torvex
