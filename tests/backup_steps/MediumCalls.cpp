#include "MediumCalls.h"

#include "core/MediumClaim.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <utility>

namespace torvex::test {

MediumCalls& mediumCalls()
{
    static MediumCalls calls;
    return calls;
}

void resetMediumCalls()
{
    mediumCalls() = MediumCalls{};
}

namespace {

bool onMedium(const char* path)
{
    const QByteArray& medium = mediumCalls().medium;
    return path && !medium.isEmpty() && std::strncmp(path, medium.constData(), size_t(medium.size())) == 0 &&
           path[medium.size()] == '/';
}

// Says the run has stopped, and waits until told to go on; a test gone ends the run as a kill
// would.
void waitHere()
{
    MediumCalls& c = mediumCalls();
    char byte = 'p';
    if (::write(c.pausedFd, &byte, 1) != 1 || ::read(c.resumeFd, &byte, 1) != 1)
        ::_exit(StoppedAtRename);
}

// One more call on the medium, about to be made: the run waits here when it is the one to wait at.
void called()
{
    MediumCalls& c = mediumCalls();
    if (++c.callsMade == c.pauseAtCall)
        waitHere();
}

// A path given relative to the folder open at dirFd (or absolute) lies on the medium.
bool onMediumAt(int dirFd, const char* path);

// Whether a rename-like call naming these paths goes on; when not, `result` is its answer.
bool goesOn(const char* from, const char* to, int& result)
{
    MediumCalls& c = mediumCalls();
    if (!onMedium(from) && !onMedium(to))
        return true;
    called();
    const int n = ++c.renames;
    if (n == c.stopAtRename)
        ::_exit(StoppedAtRename);
    if (n == c.pauseAtRename)
        waitHere();
    if (std::exchange(c.claimJustRead, false) && ++c.renamesAfterCheck == c.pauseAfterClaimCheck)
        waitHere();
    if (c.goneAtRename > 0 && n >= c.goneAtRename) {
        c.gone = true;
        errno = c.goneAnswer;
        result = -1;
        return false;
    }
    if (c.refuseRename > 0 && n >= c.refuseRename && n < c.refuseRename + c.refusedInARow) {
        ++c.refused;
        errno = c.refusal;
        result = -1;
        return false;
    }
    return true;
}

// A rename-like call's answer, the call recorded when carried out on the medium by its paths (a
// claim's own, by names relative to its folder, is none of a backup's).
int done(int result, const char* from, const char* to)
{
    if (result == 0 && (onMedium(from) || onMedium(to)))
        mediumCalls().calls << MediumCalls::Call{MediumCalls::Call::Rename, from, to};
    return result;
}

// The path of what is open at fd where it lies on the medium (the medium's folder included);
// empty for anything else.
QByteArray pathOnMedium(int fd)
{
    if (mediumCalls().medium.isEmpty())
        return {};
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[PATH_MAX + 1];
    const ssize_t n = ::readlink(link, path, PATH_MAX);
    if (n <= 0)
        return {};
    path[n] = '\0';
    if (!onMedium(path) && mediumCalls().medium != path)
        return {};
    return QByteArray(path, qsizetype(n));
}

QByteArray pathAt(int dirFd, const char* name);

bool onMediumAt(int dirFd, const char* path)
{
    return !pathAt(dirFd, path).isEmpty();
}

// A claim's own file: what keeps runs apart, no file of a backup. Besides the claims, a claim
// makes files to read the medium's clock and to take a claim away, for an instant.
bool claimFile(const QByteArray& path)
{
    const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
    return name == MediumClaimName || name.startsWith(MediumReaderPrefix) || name.startsWith(".torvex.gone.") ||
           name.startsWith(".torvex.clock.");
}

// The file on the medium open for writing at fd, counted as one of the program's new files
// there; true when the medium is full for it. A backup writes no file of the medium in place,
// so every file written there is one it made: the table checks their names by its own rule.
// A claim's file is none of them.
bool full(int fd, QByteArray& file)
{
    MediumCalls& c = mediumCalls();
    file = pathOnMedium(fd);
    if (struct stat st{}; file.isEmpty() || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        file.clear();
        return false;
    }
    called();
    if (claimFile(file))
        return false;
    if (!c.copies.contains(file))
        c.copies << file;
    if (c.copies.indexOf(file) + 1 != c.fullAtCopy)
        return false;
    ++c.filled;
    return true;
}

// A flush of fd (`whole`: of the medium it lies on): failed where the medium's flushes fail by
// then, otherwise recorded and answered done. It is not passed on: the medium stands for a stick
// in a folder of this machine's disk, which other work shares, and a real flush there would cost
// whatever that work left unwritten, hundreds of times over in the table; what the table checks
// is when the program asks.
template <typename Call>
int flushed(int fd, bool whole, Call call)
{
    MediumCalls& c = mediumCalls();
    const QByteArray path = pathOnMedium(fd);
    if (path.isEmpty())
        return call(fd);
    called();
    if (whole && c.flushAnswer != 0) {
        ++c.flushes;
        errno = c.flushAnswer;
        return -1;
    }
    if (++c.flushes >= c.failFlush && c.failFlush > 0) {
        ++c.failedFlushes;
        errno = EIO;
        return -1;
    }
    c.calls << MediumCalls::Call{whole ? MediumCalls::Call::WholeFlush : MediumCalls::Call::Flush, path, {}};
    return 0;
}

template <typename F>
F real(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// A call that makes or removes a name at path (relative to dirFd) on the medium is counted
// before it is made.
void countedAt(int dirFd, const char* path)
{
    if (onMediumAt(dirFd, path))
        called();
}

// A rename-like call on the medium by names relative to its folders (a claim's own) is counted
// among the calls, not among a backup's renames.
void countedRelative(int fromDir, const char* from, int toDir, const char* to)
{
    if (!onMedium(from) && !onMedium(to) && (onMediumAt(fromDir, from) || onMediumAt(toDir, to)))
        called();
}

// An open on the medium that may make a new file (a claim's own aside) is counted, and the run
// waits before it when it is the one to wait at.
void creating(int dirFd, const char* path, int flags)
{
    if (!(flags & O_CREAT)) {
        MediumCalls& c = mediumCalls();
        const QByteArray file = (flags & O_ACCMODE) == O_RDONLY ? pathAt(dirFd, path) : QByteArray();
        if (file.endsWith(QByteArray("/") + MediumClaimName)) {
            c.claimJustRead = true;
            // A run reading its backup claim once its renames have begun: it asks whether it
            // still holds the folder before each file takes its place.
            if (c.pauseAtClaimCheckAmongRenames && c.renames > 0) {
                c.pauseAtClaimCheckAmongRenames = false;
                waitHere();
            }
        } else if (!file.isEmpty() && !claimFile(file) && !(flags & O_DIRECTORY) && file != c.medium) {
            if (++c.reads == c.pauseAtRead)
                waitHere();
        }
        return;
    }
    const QByteArray file = pathAt(dirFd, path);
    if (file.isEmpty() || claimFile(file))
        return;
    MediumCalls& c = mediumCalls();
    if (++c.created == c.pauseAtCopy)
        waitHere();
}

// The mode an open's flags ask for, from its variable arguments.
#define TORVEX_OPEN_MODE(flags)                                                                    \
    mode_t mode = 0;                                                                               \
    if ((flags) & (O_CREAT | __O_TMPFILE)) {                                                       \
        va_list arguments;                                                                         \
        va_start(arguments, flags);                                                                \
        mode = va_arg(arguments, mode_t);                                                          \
        va_end(arguments);                                                                         \
    }

// Another computer's kernel holds none of this one's locks: every lock is granted, and asked
// about, found unlocked.
bool otherKernel(int cmd, void* argument, int& result)
{
    if (mediumCalls().otherComputer.isEmpty())
        return false;
    switch (cmd) {
    case F_OFD_SETLK:
    case F_OFD_SETLKW:
    case F_SETLK:
    case F_SETLKW:
        result = 0;
        return true;
    case F_OFD_GETLK:
    case F_GETLK:
        static_cast<struct flock*>(argument)->l_type = F_UNLCK;
        result = 0;
        return true;
    default:
        return false;
    }
}

// The path `name` names from the folder open at dirFd, where it lies on the medium; empty for
// anything else.
QByteArray pathAt(int dirFd, const char* name)
{
    if (!name || mediumCalls().medium.isEmpty())
        return {};
    if (name[0] == '/')
        return onMedium(name) ? QByteArray(name) : QByteArray();
    if (dirFd == AT_FDCWD)
        return {};
    const QByteArray folder = pathOnMedium(dirFd);
    return folder.isEmpty() ? folder : name[0] ? folder + '/' + name : folder;
}

// A regular file on the medium, as the stat family shows it: under a number of its own for each
// file closed since, where the medium renumbers its files.
void renumbered(const QByteArray& path, bool regular, unsigned long long& inode)
{
    const MediumCalls& c = mediumCalls();
    if (c.renumberAtClose && regular && !path.isEmpty())
        inode += static_cast<unsigned long long>(c.closes) << 32;
}

// A look by path at the medium once it is gone: answered as a medium cut off answers. A claim's
// own files still answer, so a run can find its claim taken while its files are out of reach.
bool goneLook(const QByteArray& path)
{
    if (!mediumCalls().gone || path.isEmpty() || claimFile(path))
        return false;
    errno = mediumCalls().goneAnswer;
    return true;
}

template <typename Stat>
int statted(int result, const QByteArray& path, Stat* st)
{
    if (result == 0 && mediumCalls().renumberAtClose) {
        unsigned long long inode = st->st_ino;
        renumbered(path, S_ISREG(st->st_mode), inode);
        st->st_ino = inode;
    }
    return result;
}

// Whether a wait is the run's: only the main thread's waits (where the tests run their backups)
// return at once; another thread's, a timer's or a claim's, keeps its time.
bool runsWait()
{
    return !mediumCalls().medium.isEmpty() && ::gettid() == ::getpid();
}

// A wait that returns at once while a medium is set, counted with the time it asked for.
int waited(long long nanoseconds)
{
    MediumCalls& c = mediumCalls();
    ++c.waits;
    c.waitedNs += nanoseconds > 0 ? nanoseconds : 0;
    return 0;
}

long long nanosecondsOf(const struct timespec& t)
{
    return static_cast<long long>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

} // namespace

} // namespace torvex::test

using torvex::test::done;
using torvex::test::goesOn;
using torvex::test::mediumCalls;
using torvex::test::onMedium;
using torvex::test::pathAt;
using torvex::test::pathOnMedium;
using torvex::test::statted;

extern "C" {

int rename(const char* from, const char* to) noexcept
{
    static const auto call = torvex::test::real<int (*)(const char*, const char*)>("rename");
    if (int result = 0; !goesOn(from, to, result))
        return result;
    return done(call(from, to), from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) noexcept
{
    static const auto call = torvex::test::real<int (*)(int, const char*, int, const char*)>("renameat");
    torvex::test::countedRelative(fromDir, from, toDir, to);
    if (int result = 0; !goesOn(from, to, result))
        return result;
    return done(call(fromDir, from, toDir, to), from, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) noexcept
{
    static const auto call =
        torvex::test::real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    torvex::test::countedRelative(fromDir, from, toDir, to);
    if ((flags & RENAME_NOREPLACE) && torvex::test::mediumCalls().noReplaceUnknown &&
        (torvex::test::onMedium(from) || torvex::test::onMedium(to))) {
        errno = torvex::test::mediumCalls().noReplaceRefusal;
        return -1;
    }
    if (int result = 0; !goesOn(from, to, result))
        return result;
    return done(call(fromDir, from, toDir, to, flags), from, to);
}

int link(const char* from, const char* to) noexcept
{
    static const auto call = torvex::test::real<int (*)(const char*, const char*)>("link");
    if (torvex::test::mediumCalls().noHardLinks && (torvex::test::onMedium(from) || torvex::test::onMedium(to))) {
        errno = torvex::test::mediumCalls().hardLinkRefusal;
        return -1;
    }
    if (int result = 0; !goesOn(from, to, result))
        return result;
    return done(call(from, to), from, to);
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) noexcept
{
    static const auto call = torvex::test::real<int (*)(int, const char*, int, const char*, int)>("linkat");
    torvex::test::countedRelative(fromDir, from, toDir, to);
    if (torvex::test::mediumCalls().noHardLinks && (torvex::test::onMedium(from) || torvex::test::onMedium(to))) {
        errno = torvex::test::mediumCalls().hardLinkRefusal;
        return -1;
    }
    if (int result = 0; !goesOn(from, to, result))
        return result;
    return done(call(fromDir, from, toDir, to, flags), from, to);
}

ssize_t write(int fd, const void* data, size_t size)
{
    static const auto call = torvex::test::real<ssize_t (*)(int, const void*, size_t)>("write");
    using torvex::test::MediumCalls;
    QByteArray file;
    if (!torvex::test::mediumCalls().medium.isEmpty() && torvex::test::full(fd, file)) {
        errno = ENOSPC;
        return -1;
    }
    const ssize_t written = call(fd, data, size);
    if (written > 0 && !file.isEmpty())
        torvex::test::mediumCalls().calls << MediumCalls::Call{MediumCalls::Call::Write, file, {}};
    return written;
}

int fsync(int fd)
{
    static const auto call = torvex::test::real<int (*)(int)>("fsync");
    return torvex::test::flushed(fd, false, call);
}

int fdatasync(int fd)
{
    static const auto call = torvex::test::real<int (*)(int)>("fdatasync");
    return torvex::test::flushed(fd, false, call);
}

int syncfs(int fd) noexcept
{
    static const auto call = torvex::test::real<int (*)(int)>("syncfs");
    return torvex::test::flushed(fd, true, call);
}

int open(const char* path, int flags, ...)
{
    static const auto call = torvex::test::real<int (*)(const char*, int, ...)>("open");
    TORVEX_OPEN_MODE(flags)
    torvex::test::countedAt(AT_FDCWD, path);
    torvex::test::creating(AT_FDCWD, path, flags);
    return call(path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    static const auto call = torvex::test::real<int (*)(const char*, int, ...)>("open64");
    TORVEX_OPEN_MODE(flags)
    torvex::test::countedAt(AT_FDCWD, path);
    torvex::test::creating(AT_FDCWD, path, flags);
    return call(path, flags, mode);
}

int openat(int dirFd, const char* path, int flags, ...)
{
    static const auto call = torvex::test::real<int (*)(int, const char*, int, ...)>("openat");
    TORVEX_OPEN_MODE(flags)
    torvex::test::countedAt(dirFd, path);
    torvex::test::creating(dirFd, path, flags);
    return call(dirFd, path, flags, mode);
}

int openat64(int dirFd, const char* path, int flags, ...)
{
    static const auto call = torvex::test::real<int (*)(int, const char*, int, ...)>("openat64");
    TORVEX_OPEN_MODE(flags)
    torvex::test::countedAt(dirFd, path);
    torvex::test::creating(dirFd, path, flags);
    return call(dirFd, path, flags, mode);
}

int mkdir(const char* path, mode_t mode) noexcept
{
    static const auto call = torvex::test::real<int (*)(const char*, mode_t)>("mkdir");
    torvex::test::countedAt(AT_FDCWD, path);
    const int result = call(path, mode);
    torvex::test::MediumCalls& c = mediumCalls();
    if (result == 0 && onMedium(path) && ++c.foldersMade == c.pauseAfterFolder)
        torvex::test::waitHere();
    return result;
}

ssize_t read(int fd, void* data, size_t size)
{
    static const auto call = torvex::test::real<ssize_t (*)(int, void*, size_t)>("read");
    if (const int answer = mediumCalls().readAnswer; answer != 0 && !pathOnMedium(fd).isEmpty()) {
        errno = answer;
        return -1;
    }
    return call(fd, data, size);
}

int close(int fd)
{
    static const auto call = torvex::test::real<int (*)(int)>("close");
    torvex::test::MediumCalls& c = mediumCalls();
    QByteArray written;
    if (c.moveWriteTimeAtClose || c.renumberAtClose) {
        written = pathOnMedium(fd);
        if (!c.copies.contains(written))
            written.clear();
    }
    const int result = call(fd);
    if (!written.isEmpty()) {
        if (c.moveWriteTimeAtClose) {
            struct timespec times[2] = {{0, UTIME_OMIT}, {}};
            ::clock_gettime(CLOCK_REALTIME, &times[1]);
            times[1].tv_sec += 1;
            ::utimensat(AT_FDCWD, written.constData(), times, AT_SYMLINK_NOFOLLOW);
        }
        ++c.closes;
    }
    return result;
}

int unlink(const char* path) noexcept
{
    static const auto call = torvex::test::real<int (*)(const char*)>("unlink");
    torvex::test::countedAt(AT_FDCWD, path);
    const int result = call(path);
    if (result == 0 && onMedium(path) && !torvex::test::claimFile(path))
        mediumCalls().calls << torvex::test::MediumCalls::Call{torvex::test::MediumCalls::Call::Remove, path, {}};
    return result;
}

int unlinkat(int dirFd, const char* name, int flags) noexcept
{
    static const auto call = torvex::test::real<int (*)(int, const char*, int)>("unlinkat");
    torvex::test::countedAt(dirFd, name);
    const QByteArray path = pathAt(dirFd, name);
    const int result = call(dirFd, name, flags);
    if (result == 0 && !path.isEmpty() && !torvex::test::claimFile(path))
        mediumCalls().calls << torvex::test::MediumCalls::Call{torvex::test::MediumCalls::Call::Remove, path, {}};
    return result;
}

int rmdir(const char* path) noexcept
{
    static const auto call = torvex::test::real<int (*)(const char*)>("rmdir");
    torvex::test::countedAt(AT_FDCWD, path);
    return call(path);
}

int remove(const char* path) noexcept
{
    static const auto call = torvex::test::real<int (*)(const char*)>("remove");
    torvex::test::countedAt(AT_FDCWD, path);
    return call(path);
}

int gethostname(char* name, size_t size) noexcept
{
    static const auto call = torvex::test::real<int (*)(char*, size_t)>("gethostname");
    const QByteArray& other = torvex::test::mediumCalls().otherComputer;
    if (other.isEmpty())
        return call(name, size);
    if (size_t(other.size()) >= size) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(name, other.constData(), size_t(other.size()) + 1);
    return 0;
}

int uname(struct utsname* name) noexcept
{
    static const auto call = torvex::test::real<int (*)(struct utsname*)>("uname");
    const int result = call(name);
    const QByteArray& other = torvex::test::mediumCalls().otherComputer;
    if (result == 0 && !other.isEmpty())
        std::snprintf(name->nodename, sizeof name->nodename, "%s", other.constData());
    return result;
}

int fcntl(int fd, int cmd, ...)
{
    static const auto call = torvex::test::real<int (*)(int, int, ...)>("fcntl");
    va_list arguments;
    va_start(arguments, cmd);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    if (int result = 0; torvex::test::otherKernel(cmd, argument, result))
        return result;
    return call(fd, cmd, argument);
}

// The same call on a 64-bit system, answered the same way.
int fcntl64(int fd, int cmd, ...)
{
    va_list arguments;
    va_start(arguments, cmd);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    return fcntl(fd, cmd, argument);
}

int flock(int fd, int operation) noexcept
{
    static const auto call = torvex::test::real<int (*)(int, int)>("flock");
    if (!torvex::test::mediumCalls().otherComputer.isEmpty())
        return 0;
    return call(fd, operation);
}

int stat(const char* path, struct stat* st) noexcept
{
    static const auto call = torvex::test::real<int (*)(const char*, struct stat*)>("stat");
    if (torvex::test::goneLook(pathAt(AT_FDCWD, path)))
        return -1;
    return statted(call(path, st), pathAt(AT_FDCWD, path), st);
}

int lstat(const char* path, struct stat* st) noexcept
{
    static const auto call = torvex::test::real<int (*)(const char*, struct stat*)>("lstat");
    if (torvex::test::goneLook(pathAt(AT_FDCWD, path)))
        return -1;
    return statted(call(path, st), pathAt(AT_FDCWD, path), st);
}

int fstat(int fd, struct stat* st) noexcept
{
    static const auto call = torvex::test::real<int (*)(int, struct stat*)>("fstat");
    if (const int answer = mediumCalls().fstatAnswer; answer != 0 && !pathOnMedium(fd).isEmpty()) {
        errno = answer;
        return -1;
    }
    const int result = call(fd, st);
    return mediumCalls().renumberAtClose ? statted(result, pathOnMedium(fd), st) : result;
}

int fstatat(int dirFd, const char* name, struct stat* st, int flags) noexcept
{
    static const auto call = torvex::test::real<int (*)(int, const char*, struct stat*, int)>("fstatat");
    if (torvex::test::goneLook(pathAt(dirFd, name)))
        return -1;
    return statted(call(dirFd, name, st, flags), pathAt(dirFd, name), st);
}

int stat64(const char* path, struct stat64* st) noexcept
{
    static const auto call = torvex::test::real<int (*)(const char*, struct stat64*)>("stat64");
    if (torvex::test::goneLook(pathAt(AT_FDCWD, path)))
        return -1;
    return statted(call(path, st), pathAt(AT_FDCWD, path), st);
}

int lstat64(const char* path, struct stat64* st) noexcept
{
    static const auto call = torvex::test::real<int (*)(const char*, struct stat64*)>("lstat64");
    if (torvex::test::goneLook(pathAt(AT_FDCWD, path)))
        return -1;
    return statted(call(path, st), pathAt(AT_FDCWD, path), st);
}

int fstat64(int fd, struct stat64* st) noexcept
{
    static const auto call = torvex::test::real<int (*)(int, struct stat64*)>("fstat64");
    if (const int answer = mediumCalls().fstatAnswer; answer != 0 && !pathOnMedium(fd).isEmpty()) {
        errno = answer;
        return -1;
    }
    const int result = call(fd, st);
    return mediumCalls().renumberAtClose ? statted(result, pathOnMedium(fd), st) : result;
}

int fstatat64(int dirFd, const char* name, struct stat64* st, int flags) noexcept
{
    static const auto call = torvex::test::real<int (*)(int, const char*, struct stat64*, int)>("fstatat64");
    if (torvex::test::goneLook(pathAt(dirFd, name)))
        return -1;
    return statted(call(dirFd, name, st, flags), pathAt(dirFd, name), st);
}

int statx(int dirFd, const char* name, int flags, unsigned int mask, struct statx* st) noexcept
{
    static const auto call =
        torvex::test::real<int (*)(int, const char*, int, unsigned int, struct statx*)>("statx");
    if (!(flags & AT_EMPTY_PATH) && torvex::test::goneLook(pathAt(dirFd, name)))
        return -1;
    const int result = call(dirFd, name, flags, mask, st);
    if (result == 0 && mediumCalls().renumberAtClose) {
        const QByteArray path = (flags & AT_EMPTY_PATH) && !name[0] ? pathOnMedium(dirFd) : pathAt(dirFd, name);
        unsigned long long inode = st->stx_ino;
        torvex::test::renumbered(path, S_ISREG(st->stx_mode), inode);
        st->stx_ino = inode;
    }
    return result;
}

int nanosleep(const struct timespec* asked, struct timespec* left)
{
    static const auto call = torvex::test::real<int (*)(const struct timespec*, struct timespec*)>("nanosleep");
    if (!torvex::test::runsWait())
        return call(asked, left);
    // `left` may be `asked` itself (std::this_thread::sleep_for passes one for both).
    const long long wait = torvex::test::nanosecondsOf(*asked);
    if (left)
        *left = {};
    return torvex::test::waited(wait);
}

int clock_nanosleep(clockid_t clock, int flags, const struct timespec* asked, struct timespec* left)
{
    static const auto call =
        torvex::test::real<int (*)(clockid_t, int, const struct timespec*, struct timespec*)>("clock_nanosleep");
    if (!torvex::test::runsWait())
        return call(clock, flags, asked, left);
    long long wait = torvex::test::nanosecondsOf(*asked);
    if (flags & TIMER_ABSTIME) {
        struct timespec now{};
        ::clock_gettime(clock, &now);
        wait -= torvex::test::nanosecondsOf(now);
    }
    if (left)
        *left = {};
    return torvex::test::waited(wait);
}

} // extern "C"
