#pragma once
// The calls that change what a medium holds, as this test executable sees them: every
// rename-like call (rename, renameat, renameat2, link, linkat), every write into a file on the
// medium (a backup writes only new files there: part copies, copies of files kept aside) and
// every flush of a file, a folder or the whole medium (fsync, fdatasync, syncfs) and every
// removal (unlink, unlinkat) passes through here, so a test can count them, refuse one, end the
// process dead at one, fill the medium at one copy or fail its flushes, and read the order they
// came in. The stat family, read and close pass through here too, for a medium that moves a
// file's write time or number or drops out, and the process's waits, which return at once while
// a medium is set.
// Calls that name no path under the medium pass straight through.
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
    // How many rename-like calls in a row, from refuseRename on, are refused.
    int refusedInARow = 1;
    // At the n-th rename-like call the process ends before the call is made, as a kill ends it
    // (no clean-up of any kind runs); 0: never.
    int stopAtRename = 0;
    // Writes into the n-th new file made on the medium answer ENOSPC; 0: none.
    int fullAtCopy = 0;
    // From the n-th flush on the medium on, every flush answers EIO, as a stick failing or pulled
    // out does once the writes it took in its cache are asked for; 0: none.
    int failFlush = 0;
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

    // Every flush of the whole medium answers this instead of flushing (EINVAL, EOPNOTSUPP: a
    // file system that keeps no such promise; ENOSYS, EPERM: a sandbox); 0: none.
    int flushAnswer = 0;
    // A file written on the medium gets a later write time once it is closed, as an SMB server
    // gives it when the handle that wrote it is closed.
    bool moveWriteTimeAtClose = false;
    // Every file on the medium shows a new inode number to the stat family (stat, lstat, fstat,
    // fstatat, statx) each time a file written there is closed, as FUSE FAT and exFAT number a
    // file anew once they drop it from their cache.
    bool renumberAtClose = false;

    // At the n-th rename-like call the run stops before the call is made and waits, having
    // written a byte to `pausedFd`, until a byte can be read from `resumeFd` (another run may
    // work on the medium meanwhile); 0: never.
    int pauseAtRename = 0;
    int pausedFd = -1, resumeFd = -1;

    // At the n-th call on the medium of any kind seen here (a file or folder opened or made, a
    // write, a flush, a name removed, a rename-like call), the run stops before the call is made and waits
    // as at pauseAtRename; 0: never. callsMade counts them since the last reset.
    int pauseAtCall = 0;
    int callsMade = 0;
    // Before the n-th new file the run makes on the medium (an open that may create one; a
    // claim's own files are none of them), the run stops and waits as at pauseAtCall; 0: never.
    // created counts those opens since the last reset.
    int pauseAtCopy = 0;
    int created = 0;

    // At the first read of a backup's claim after the run's first rename-like call (the run asks
    // there whether it still holds the folder), the run stops and waits as at pauseAtRename.
    bool pauseAtClaimCheckAmongRenames = false;

    // At the n-th rename-like call that comes right after a read of the backup's claim (the run
    // has just asked whether it still holds the folder, and was told so), the run stops before
    // the call and waits as at pauseAtRename; 0: never.
    int pauseAfterClaimCheck = 0;
    int renamesAfterCheck = 0;
    bool claimJustRead = false;

    // Before the n-th file of the medium the run opens to read (a backup's index or one of its
    // files; a claim's own files and folders are none), the run stops and waits as at
    // pauseAtRename; 0: never. reads counts those opens since the last reset.
    int pauseAtRead = 0;
    int reads = 0;

    // From the n-th rename-like call on (that one included), the medium is gone as a stick
    // pulled out or a share cut off is: every rename-like call and every look by path (the stat
    // family) on it answers goneAnswer. Files opened there are still read, so a claim can still
    // be found taken; 0: never.
    int goneAtRename = 0;
    int goneAnswer = ENOTCONN;
    bool gone = false;

    // After the n-th folder made on the medium (from 1), the run waits as at pauseAtRename before
    // it does anything more to it; 0: never. foldersMade counts them since the last reset.
    int pauseAfterFolder = 0;
    int foldersMade = 0;

    // Reads from a file on the medium (read), and looks at one open there (fstat), answer this,
    // as a share that dropped out does (ESTALE, ENOTCONN); 0: none.
    int readAnswer = 0;
    int fstatAnswer = 0;

    // Not empty: the process plays another computer of this name. Its system calls itself so
    // (gethostname, uname), and grants every open file description lock and finds none held, as
    // a second computer's kernel would: a lock taken here is kept by this computer's alone.
    QByteArray otherComputer;

    // What the medium went through since the last reset, in order: a write into a file, a flush
    // (of one file or folder, or of the whole medium), a rename-like call carried out (`path` to
    // `to`), a file or link removed. Refused calls and failed flushes are not among them: they
    // changed nothing.
    struct Call {
        enum Kind { Write, Flush, WholeFlush, Rename, Remove } kind;
        QByteArray path, to;
    };
    QList<Call> calls;
    // Counted since the last reset: the rename-like calls refused, the writes answered ENOSPC,
    // the flushes asked for (numbered as failFlush counts them) and those failed.
    int refused = 0;
    int filled = 0;
    int flushes = 0;
    int failedFlushes = 0;

    // Counted since the last reset: the rename-like calls made, and the new files written, in
    // the order of their first write. A call the medium's kind answers by itself (noReplaceUnknown,
    // noHardLinks) is not one.
    int renames = 0;
    QList<QByteArray> copies;

    // While a medium is set, a wait of the main thread's (nanosleep, clock_nanosleep: what
    // std::this_thread::sleep_for calls) returns at once, counted here with the time it asked.
    int waits = 0;
    long long waitedNs = 0;
    // The files closed after a write, as renumberAtClose counts them.
    int closes = 0;
};

// The one set every interposed call reads.
MediumCalls& mediumCalls();
// Nothing armed, nothing counted, no medium.
void resetMediumCalls();

// The exit code of a process ended at stopAtRename.
inline constexpr int StoppedAtRename = 86;

} // namespace torvex::test
