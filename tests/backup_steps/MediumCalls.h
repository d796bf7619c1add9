#pragma once
// The calls that change what a medium holds, as this test executable sees them: every
// rename-like call (rename, renameat, renameat2, link, linkat) and every write into a new file
// of the program's own on the medium (a part copy, or a copy of a file kept aside) passes
// through here, so a test can count them, refuse one, end the process dead at one, or fill the
// medium at one copy. Calls that name no path under the medium pass straight through.
#include <QByteArray>
#include <QList>

#include <cerrno>

namespace torvex::test {

struct MediumCalls {
    // Only calls naming a path under this folder count; nothing counts while it is empty.
    QByteArray medium;
    // The n-th rename-like call (from 1) is refused with `refusal`; 0: none.
    int refuseRename = 0;
    int refusal = EIO;
    // At the n-th rename-like call the process ends before the call is made, as a kill ends it
    // (no clean-up of any kind runs); 0: never.
    int stopAtRename = 0;
    // Writes into the n-th new file made on the medium answer ENOSPC; 0: none.
    int fullAtCopy = 0;
    // renameat2 answers EINVAL to RENAME_NOREPLACE, as a file system that cannot be asked not to
    // replace does.
    bool noReplaceUnknown = false;
    // link and linkat answer EPERM, as a FAT stick does.
    bool noHardLinks = false;
    // What the two above answer instead: a share of a FAT disk may refuse a hard link with EACCES
    // or EIO, a user-space file system or a sandbox a no-replace rename with EOPNOTSUPP, EPERM or
    // EACCES.
    int hardLinkRefusal = EPERM;
    int noReplaceRefusal = EINVAL;

    // At the n-th rename-like call the run stops before the call is made and waits, having
    // written a byte to `pausedFd`, until a byte can be read from `resumeFd` (another run may
    // work on the medium meanwhile); 0: never.
    int pauseAtRename = 0;
    int pausedFd = -1, resumeFd = -1;

    // Counted since the last reset: the rename-like calls made, and the new files written, in
    // the order of their first write. A call the medium's kind answers by itself (the two above)
    // is not one.
    int renames = 0;
    QList<QByteArray> copies;
};

// The one set every interposed call reads.
MediumCalls& mediumCalls();
// Nothing armed, nothing counted, no medium.
void resetMediumCalls();

// The exit code of a process ended at stopAtRename.
inline constexpr int StoppedAtRename = 86;

} // namespace torvex::test
