// The claim on a backup's folder where the system answers otherwise than a local disk does: a
// lock call that fails (a share, a user-space file system or a sandbox that takes no lock), a
// rename that cannot be asked not to replace, another run that makes a fresh claim in the
// instant between judging a dead one and moving it aside, a claim's file that cannot be looked
// at, opened or read for a moment, and a computer whose clock is not the medium's. The calls are
// interposed in this executable alone.
#include "core/MediumClaim.h"
#include "core/SaveFile.h"

#include "support/Claims.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

// A lock call (taking or asking about one) answers -1 with this errno; 0: it goes through.
int lockRefusal = 0;
int locksRefused = 0;
// Every lock is granted and none is seen, as where each run's lock is kept by its own computer's
// kernel.
bool locksOfOtherKernels = false;
// The name this computer gives itself; empty: its own.
std::string hostName;
// renameat2 answers EINVAL to RENAME_NOREPLACE.
bool noReplaceUnknown = false;
int noReplaceRefused = 0;
// Making a claim's file answers -1 with this errno, whether or not the name is taken, as a
// server that looks at its rights first does; 0: it goes through.
int createRefusal = 0;
// The backup's claim (the gate) may not be opened for reading, as where a share forces the
// rights of another account's files.
bool gateUnreadable = false;
// Writes into a claim take its first 10 bytes, then answer ENOSPC, as a full medium does.
bool full = false;
// A flush answers -1 with this errno; 0: it goes through.
int flushRefusal = 0;
// Runs before the next renameat, then is cleared.
std::function<void()> beforeRename;
// A call on one claim's file answers -1 with `error`: opening it by its name, looking at its name
// (fstatat), asking about a handle of it (fstat), reading it, or renaming it.
enum class Call { Open, Look, Stat, Read, Rename };
struct Refusal {
    Call call;
    int error;
    std::string name; // the claim's name in its folder
    dev_t dev;        // and its file, under whatever name
    ino_t ino;
};
std::optional<Refusal> refusal;
// Added to this computer's clock (the medium's stamps keep the kernel's).
time_t clockShift = 0;
// What a reader does while it puts its claim down, in order, with whether the backup's claim
// (the gate) stood at that moment; recorded while `recording`.
bool recording = false;
std::vector<std::string> steps;
int readerFd = -1, readerDir = -1;
// A file this process holds open is neither renamed nor removed (EBUSY), as a Windows-style
// share answers; 0: they go through.
bool openFilesStay = false;

// The entry `name` of the folder open at `dir` is open in this process.
bool openHere(int dir, const char* name)
{
    struct stat st{};
    if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    for (int fd = 0; fd < 1024; ++fd) {
        struct stat aperto{};
        if (fd != dir && ::fstat(fd, &aperto) == 0 && S_ISREG(aperto.st_mode) && aperto.st_dev == st.st_dev &&
            aperto.st_ino == st.st_ino)
            return true;
    }
    return false;
}

// The C library's own calls, found when first asked for: a library may ask before this file's
// globals are made.
int realFstat(int fd, struct stat* st)
{
    static const auto call = reinterpret_cast<int (*)(int, struct stat*)>(::dlsym(RTLD_NEXT, "fstat"));
    return call(fd, st);
}
int realFstatat(int dir, const char* name, struct stat* st, int flags)
{
    static const auto call = reinterpret_cast<int (*)(int, const char*, struct stat*, int)>(::dlsym(RTLD_NEXT, "fstatat"));
    return call(dir, name, st, flags);
}

// The call is refused on this handle or this name.
bool refused(Call call, int fd)
{
    struct stat st{};
    if (!refusal || refusal->call != call || realFstat(fd, &st) != 0 || st.st_dev != refusal->dev
        || st.st_ino != refusal->ino)
        return false;
    errno = refusal->error;
    return true;
}
bool refused(Call call, const char* name)
{
    if (!refusal || refusal->call != call || refusal->name != name)
        return false;
    errno = refusal->error;
    return true;
}

void record(const char* step, int dir)
{
    struct stat st{};
    steps.push_back(std::string(step) + (realFstatat(dir, torvex::MediumClaimName, &st, AT_SYMLINK_NOFOLLOW) == 0
                                             ? ", gate standing"
                                             : ", gate gone"));
}

bool keptOpen(int dir, const char* name)
{
    if (!openFilesStay || !openHere(dir, name))
        return false;
    errno = EBUSY;
    return true;
}

int forward(int fd, int cmd, void* arg)
{
    static const auto call = reinterpret_cast<int (*)(int, int, ...)>(::dlsym(RTLD_NEXT, "fcntl"));
    if (lockRefusal && (cmd == F_OFD_SETLK || cmd == F_OFD_GETLK || cmd == F_OFD_SETLKW)) {
        ++locksRefused;
        errno = lockRefusal;
        return -1;
    }
    if (locksOfOtherKernels && (cmd == F_OFD_SETLK || cmd == F_OFD_GETLK || cmd == F_OFD_SETLKW)) {
        if (cmd == F_OFD_GETLK)
            static_cast<struct flock*>(arg)->l_type = F_UNLCK;
        return 0;
    }
    return call(fd, cmd, arg);
}

} // namespace

// The third argument, where there is one, is an int or a pointer: passed on as the C library
// reads it itself.
extern "C" int fcntl(int fd, int cmd, ...)
{
    va_list ap;
    va_start(ap, cmd);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    return forward(fd, cmd, arg);
}

// The same call under its name for a 64-bit file offset, which some callers reach.
extern "C" int fcntl64(int fd, int cmd, ...) __attribute__((alias("fcntl")));

extern "C" int openat(int dir, const char* path, int flags, ...)
{
    static const auto call = reinterpret_cast<int (*)(int, const char*, int, ...)>(::dlsym(RTLD_NEXT, "openat"));
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(ap, mode_t) : 0;
    va_end(ap);
    if (createRefusal && (flags & O_CREAT) && std::strncmp(path, ".torvex.", 8) == 0) {
        errno = createRefusal;
        return -1;
    }
    if (gateUnreadable && !(flags & O_CREAT) && std::strcmp(path, torvex::MediumClaimName) == 0) {
        errno = EACCES;
        return -1;
    }
    if (!(flags & O_CREAT) && refused(Call::Open, path))
        return -1;
    const int fd = call(dir, path, flags, mode);
    if (recording && fd >= 0 && (flags & O_CREAT)
        && std::strncmp(path, torvex::MediumReaderPrefix, sizeof torvex::MediumReaderPrefix - 1) == 0) {
        readerFd = fd;
        readerDir = dir;
        record("reader's claim made", dir);
    }
    return fd;
}

extern "C" int openat64(int dir, const char* path, int flags, ...) __attribute__((alias("openat")));

extern "C" ssize_t pwrite(int fd, const void* data, size_t size, off_t offset)
{
    static const auto call = reinterpret_cast<ssize_t (*)(int, const void*, size_t, off_t)>(::dlsym(RTLD_NEXT, "pwrite"));
    if (full && offset >= 10) {
        errno = ENOSPC;
        return -1;
    }
    if (recording && fd == readerFd)
        record("reader's claim written", readerDir);
    return call(fd, data, full ? std::min<size_t>(size, size_t(10 - offset)) : size, offset);
}

extern "C" ssize_t pwrite64(int fd, const void* data, size_t size, off_t offset) __attribute__((alias("pwrite")));

extern "C" int fsync(int fd)
{
    static const auto call = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
    if (flushRefusal) {
        errno = flushRefusal;
        return -1;
    }
    if (recording && fd == readerFd)
        record("reader's claim flushed", readerDir);
    return call(fd);
}

extern "C" ssize_t pread(int fd, void* data, size_t size, off_t offset)
{
    static const auto call = reinterpret_cast<ssize_t (*)(int, void*, size_t, off_t)>(::dlsym(RTLD_NEXT, "pread"));
    if (refused(Call::Read, fd))
        return -1;
    return call(fd, data, size, offset);
}

extern "C" ssize_t pread64(int fd, void* data, size_t size, off_t offset) __attribute__((alias("pread")));

extern "C" int fstat(int fd, struct stat* st) noexcept
{
    if (refused(Call::Stat, fd))
        return -1;
    return realFstat(fd, st);
}

extern "C" int fstatat(int dir, const char* name, struct stat* st, int flags) noexcept
{
    if (refused(Call::Look, name))
        return -1;
    return realFstatat(dir, name, st, flags);
}

extern "C" int clock_gettime(clockid_t clock, struct timespec* t) noexcept
{
    static const auto call = reinterpret_cast<int (*)(clockid_t, struct timespec*)>(::dlsym(RTLD_NEXT, "clock_gettime"));
    const int r = call(clock, t);
    if (r == 0 && clock == CLOCK_REALTIME)
        t->tv_sec += clockShift;
    return r;
}

extern "C" time_t time(time_t* t) noexcept
{
    struct timespec ora{};
    clock_gettime(CLOCK_REALTIME, &ora);
    if (t)
        *t = ora.tv_sec;
    return ora.tv_sec;
}

extern "C" int gethostname(char* name, size_t size) noexcept
{
    static const auto call = reinterpret_cast<int (*)(char*, size_t)>(::dlsym(RTLD_NEXT, "gethostname"));
    if (hostName.empty())
        return call(name, size);
    std::snprintf(name, size, "%s", hostName.c_str());
    return 0;
}

extern "C" int renameat(int fromDir, const char* from, int toDir, const char* to) noexcept
{
    static const auto call = reinterpret_cast<int (*)(int, const char*, int, const char*)>(::dlsym(RTLD_NEXT, "renameat"));
    if (beforeRename)
        std::exchange(beforeRename, nullptr)();
    if (keptOpen(fromDir, from) || refused(Call::Rename, from))
        return -1;
    if (recording && std::strcmp(from, torvex::MediumClaimName) == 0)
        steps.push_back("gate moved aside");
    return call(fromDir, from, toDir, to);
}

extern "C" int unlinkat(int dir, const char* name, int flags) noexcept
{
    static const auto call = reinterpret_cast<int (*)(int, const char*, int)>(::dlsym(RTLD_NEXT, "unlinkat"));
    if (keptOpen(dir, name))
        return -1;
    return call(dir, name, flags);
}

extern "C" int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) noexcept
{
    static const auto call =
        reinterpret_cast<int (*)(int, const char*, int, const char*, unsigned int)>(::dlsym(RTLD_NEXT, "renameat2"));
    if (noReplaceUnknown && (flags & RENAME_NOREPLACE)) {
        ++noReplaceRefused;
        errno = EINVAL;
        return -1;
    }
    if (keptOpen(fromDir, from))
        return -1;
    return call(fromDir, from, toDir, to, flags);
}

namespace torvex {
namespace {

using Kind = MediumClaim::Kind;
using State = MediumClaim::State;

QStringList contenuto(const QString& cartella)
{
    return QDir(cartella).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

const char* nomeDi(Kind k)
{
    return k == Kind::Exclusive ? "backup" : "reader";
}

// Refuses `call` with `error` on the claim's file at `path` while alive.
class Refused {
public:
    Refused(const QString& path, Call call, int error)
    {
        struct stat st{};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
        refusal = Refusal{call, error, QFileInfo(path).fileName().toStdString(), st.st_dev, st.st_ino};
    }
    ~Refused() { refusal.reset(); }
    Refused(const Refused&) = delete;
    Refused& operator=(const Refused&) = delete;
};

const char* nomeDi(Call c)
{
    switch (c) {
    case Call::Open:
        return "its open";
    case Call::Look:
        return "the look at its name";
    case Call::Stat:
        return "the stat of its handle";
    case Call::Read:
        return "its read";
    case Call::Rename:
        return "its rename";
    }
    return "";
}

// The file is the claim; the lock only tells a live claim of this computer from a dead one,
// and where the system takes none, the claim's process tells alone.
TEST(MediumClaimCalls, ASystemThatTakesNoLockStillKeepsRunsApart)
{
    for (const int rifiuto : {ENOLCK, EINVAL}) {
        SCOPED_TRACE(std::strerror(rifiuto));
        lockRefusal = rifiuto;
        locksRefused = 0;
        QTemporaryDir cartella;
        {
            const MediumClaim backup(cartella.path(), Kind::Exclusive);
            EXPECT_EQ(backup.state(), State::Held);
            EXPECT_EQ(MediumClaim(cartella.path(), Kind::Exclusive).state(), State::Busy);
            EXPECT_EQ(MediumClaim(cartella.path(), Kind::Shared).state(), State::Busy);
        }
        {
            const MediumClaim lettore(cartella.path(), Kind::Shared);
            EXPECT_EQ(lettore.state(), State::Held);
            EXPECT_EQ(MediumClaim(cartella.path(), Kind::Shared).state(), State::Held);
            EXPECT_EQ(MediumClaim(cartella.path(), Kind::Exclusive).state(), State::Busy);
        }
        for (const Kind tenuto : {Kind::Exclusive, Kind::Shared}) {
            test::ClaimInChild altro(cartella.path(), tenuto);
            ASSERT_TRUE(altro.held());
            EXPECT_TRUE(MediumClaim(cartella.path(), Kind::Exclusive).busy());
            altro.kill();
            EXPECT_TRUE(MediumClaim(cartella.path(), Kind::Exclusive).held());
        }
        EXPECT_EQ(contenuto(cartella.path()), QStringList());
        // Both taking a lock and asking about one were refused.
        EXPECT_GE(locksRefused, 10);
        lockRefusal = 0;
    }
}

// A Windows-style share renames and removes no file still open: a run's own claim, backup's or
// reader's, is gone all the same once the run ends, and the next run claims the folder.
TEST(MediumClaimCalls, AClaimEndedOnAShareThatKeepsOpenFilesIsGone)
{
    QTemporaryDir cartella;
    openFilesStay = true;
    for (const Kind kind : {Kind::Exclusive, Kind::Shared}) {
        SCOPED_TRACE(kind == Kind::Exclusive ? "a backup's claim" : "a reader's claim");
        {
            const MediumClaim primo(cartella.path(), kind);
            ASSERT_TRUE(primo.held());
        }
        EXPECT_EQ(contenuto(cartella.path()), QStringList());
        EXPECT_TRUE(MediumClaim(cartella.path(), Kind::Exclusive).held());
    }
    openFilesStay = false;
}

// Two computers on one share, played by two processes that each call themselves by another name
// and whose locks the other never sees: a claim of the other computer keeps the folder while it
// is renewed, whether or not a process of that pid runs here, and is cleared once the medium's
// clock says it is stale.
TEST(MediumClaimCalls, AnotherComputersClaimKeepsTheFolderUntilStale)
{
    for (const MediumClaim::Kind tenuto : {Kind::Exclusive, Kind::Shared}) {
        SCOPED_TRACE(tenuto == Kind::Exclusive ? "a backup" : "a reader");
        locksOfOtherKernels = true;
        QTemporaryDir cartella;
        hostName = "OTHER-PC";
        test::ClaimInChild altro(cartella.path(), tenuto);
        hostName.clear();
        ASSERT_TRUE(altro.held());
        const QString file = cartella.filePath(contenuto(cartella.path()).value(0));
        {
            const MediumClaim claim(cartella.path(), Kind::Exclusive);
            EXPECT_EQ(claim.state(), State::Busy);
            EXPECT_EQ(claim.holder().computer, "OTHER-PC");
            EXPECT_FALSE(claim.holder().thisComputer);
            EXPECT_EQ(claim.holder().backup, tenuto == Kind::Exclusive);
        }
        // The other computer gone, its claim not yet stale.
        altro.kill();
        ASSERT_TRUE(test::writtenAgo(file, MediumClaim::StaleAfter - std::chrono::seconds(60)));
        EXPECT_EQ(MediumClaim(cartella.path(), Kind::Exclusive).state(), State::Busy);
        ASSERT_TRUE(test::writtenAgo(file, MediumClaim::StaleAfter + std::chrono::seconds(60)));
        EXPECT_EQ(MediumClaim(cartella.path(), Kind::Exclusive).state(), State::Held);
        EXPECT_EQ(contenuto(cartella.path()), QStringList());
        locksOfOtherKernels = false;
    }
}

// A dead claim judged, then removed by another run, which makes its own in the same instant:
// the fresh claim is what this run moves aside, finds not to be the one it judged, and puts
// back. The folder is then busy, and nothing of either run is lost or left.
TEST(MediumClaimCalls, AFreshClaimMadeWhileADeadOneIsClearedIsPutBack)
{
    for (const bool senzaNoReplace : {false, true}) {
        for (const Kind kind : {Kind::Exclusive, Kind::Shared}) {
            SCOPED_TRACE(std::string(kind == Kind::Exclusive ? "backup" : "reader")
                         + (senzaNoReplace ? ", no no-replace rename" : ""));
            noReplaceUnknown = senzaNoReplace;
            noReplaceRefused = 0;
            QTemporaryDir cartella;
            const QString cancello = cartella.filePath(QLatin1String(MediumClaimName));
            test::HandClaim morto = test::HandClaim::ofThisRun();
            morto.boot = "an-earlier-start";
            test::HandClaim fresco;
            fresco.token = "freshclaimtoken1";
            ASSERT_TRUE(test::writeFile(cancello, morto.text()));
            // Unrenewed, as no run of an earlier start renews it (a renewed one is a clone's).
            ASSERT_TRUE(test::writtenAgo(cancello, 4 * MediumClaim::RenewEvery));
            beforeRename = [&] {
                QFile::remove(cancello);
                test::writeFile(cancello, fresco.text());
            };
            {
                const MediumClaim claim(cartella.path(), kind);
                EXPECT_EQ(claim.state(), State::Busy);
                EXPECT_EQ(claim.holder().token, "freshclaimtoken1");
            }
            EXPECT_EQ(contenuto(cartella.path()), QStringList{QLatin1String(MediumClaimName)});
            QFile f(cancello);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), fresco.text());
            EXPECT_FALSE(beforeRename) << "no claim was moved aside";
            EXPECT_EQ(noReplaceRefused, senzaNoReplace ? 1 : 0);
            beforeRename = nullptr;
            noReplaceUnknown = false;
        }
    }
}

// A claim that cannot be put down whole, or flushed, fails a backup and leaves nothing of it; a
// reader on a medium that takes no more reads without one, as where it may make no file. A
// medium that cannot be asked to flush keeps the claim; any other answer of the flush fails it,
// as it fails a whole-file write of the program's: one rule for every flush.
TEST(MediumClaimCalls, AClaimNotWrittenWholeFailsAndLeavesNothing)
{
    struct Caso {
        const char* nome;
        bool pieno;
        int flush;
        int errore;      // 0: held
        bool senzaClaim; // a reader reads without a claim
    };
    const Caso casi[] = {{"a medium full after a part of it", true, 0, ENOSPC, true},
                         {"a flush answering EIO", false, EIO, EIO, false},
                         {"a flush answering ENOSPC", false, ENOSPC, ENOSPC, true},
                         {"a flush answering EDQUOT", false, EDQUOT, EDQUOT, true},
                         {"a flush answering ESTALE", false, ESTALE, ESTALE, false},
                         {"a flush answering EINVAL", false, EINVAL, 0, false},
                         {"a flush answering EOPNOTSUPP", false, EOPNOTSUPP, 0, false},
                         {"a flush answering ENOSYS", false, ENOSYS, 0, false},
                         {"a flush answering EPERM", false, EPERM, 0, false}};
    for (const Caso& c : casi) {
        for (const Kind kind : {Kind::Exclusive, Kind::Shared}) {
            SCOPED_TRACE(std::string(c.nome) + (kind == Kind::Exclusive ? ", backup" : ", reader"));
            QTemporaryDir cartella;
            full = c.pieno;
            flushRefusal = c.flush;
            {
                const MediumClaim claim(cartella.path(), kind);
                const bool senzaClaim = c.senzaClaim && kind == Kind::Shared;
                EXPECT_EQ(claim.state(), senzaClaim ? State::Unclaimed : c.errore ? State::Failed : State::Held);
                EXPECT_EQ(claim.error(), senzaClaim ? 0 : c.errore);
            }
            if (!c.pieno) {
                const QString file = cartella.filePath(QStringLiteral("CONFIG.INI"));
                EXPECT_EQ(ScrivoFileIntero(file, "x"), c.errore ? SaveResult::Failed : SaveResult::Saved);
                QFile::remove(file);
            }
            full = false;
            flushRefusal = 0;
            EXPECT_EQ(contenuto(cartella.path()), QStringList());
        }
    }
}

std::chrono::milliseconds atteso{0};

// A folder this account may not write, a medium mounted read-only or full, on a server that says
// so even where the claim's name is taken: a reader reads without a claim, and makes nothing,
// unless a live backup may claim the folder. A claim it cannot tell for a reader's registration
// (still empty, or one it may not read) is waited for a moment, then taken for a backup's. With
// no clock file to be made, another computer's claim is judged by this computer's clock, with a
// margin. A backup fails with the reason, or is told who holds the folder.
TEST(MediumClaimCalls, AReaderThatMayMakeNoFileReadsWithoutAClaimBesideNoBackup)
{
    using std::chrono::seconds;
    // A live run of another process of this computer (the test's parent runs on).
    test::HandClaim registra = test::HandClaim::ofThisRun(::getppid());
    registra.kind = "register";
    test::HandClaim morto = test::HandClaim::ofThisRun();
    morto.boot = "an-earlier-start";
    struct Caso {
        const char* nome;
        QByteArray cancello; // empty: none; "live": a backup of this process; "empty": a file with nothing in it yet
        State lettore;
        bool vivo;            // a backup is told who keeps it out, rather than that it may not write
        seconds scritto{0};   // the claim written this long ago
        bool illeggibile = false;
        bool titolare = true; // a refused reader is told a backup holds the folder
    };
    const seconds Vecchio = MediumClaim::StaleAfter + seconds(60);
    const seconds Vecchissimo = 2 * MediumClaim::StaleAfter + seconds(60);
    const Caso casi[] = {
        {"no claim", QByteArray(), State::Unclaimed, false},
        {"a live backup", "live", State::Busy, true},
        {"a dead backup", morto.text(), State::Unclaimed, false},
        {"a reader registering", registra.text(), State::Unclaimed, true},
        {"a backup's claim still empty", "empty", State::Busy, true, seconds(0), false, false},
        {"a live backup's claim this account may not read", "live", State::Busy, true, seconds(0), true, false},
        {"another computer's backup, stale by a margin too narrow", test::HandClaim{}.text(), State::Busy, true,
         Vecchio},
        {"another computer's backup, long unrenewed", test::HandClaim{}.text(), State::Unclaimed, false, Vecchissimo},
    };
    MediumClaim::SetWaitForTests([](std::chrono::milliseconds quanto) { atteso += quanto; });
    for (const int rifiuto : {EACCES, EPERM, EROFS, ENOSPC, EDQUOT}) {
        for (const Caso& c : casi) {
            SCOPED_TRACE(std::string(c.nome) + ", " + std::strerror(rifiuto));
            QTemporaryDir cartella;
            const QString cancello = cartella.filePath(QLatin1String(MediumClaimName));
            std::optional<MediumClaim> backup;
            if (c.cancello == "live") {
                ASSERT_TRUE(backup.emplace(cartella.path(), Kind::Exclusive).held());
            } else if (!c.cancello.isEmpty()) {
                ASSERT_TRUE(test::writeFile(cancello, c.cancello == "empty" ? QByteArray() : c.cancello));
                ASSERT_TRUE(test::writtenAgo(cancello, c.scritto));
            }
            const QStringList prima = contenuto(cartella.path());
            createRefusal = rifiuto;
            gateUnreadable = c.illeggibile;
            atteso = std::chrono::milliseconds(0);
            {
                const MediumClaim lettore(cartella.path(), Kind::Shared);
                EXPECT_EQ(lettore.state(), c.lettore);
                EXPECT_EQ(lettore.holder().backup, c.lettore == State::Busy && c.titolare);
                // Only a claim that does not say whose it is is waited for: two seconds in all.
                EXPECT_EQ(atteso, std::chrono::milliseconds(c.lettore == State::Busy && !c.titolare ? 2000 : 0));
                const MediumClaim scrittore(cartella.path(), Kind::Exclusive);
                if (c.vivo) {
                    EXPECT_EQ(scrittore.state(), State::Busy);
                } else {
                    EXPECT_EQ(scrittore.state(), State::Failed);
                    EXPECT_EQ(scrittore.error(), rifiuto);
                }
            }
            createRefusal = 0;
            gateUnreadable = false;
            EXPECT_EQ(contenuto(cartella.path()), prima);
        }
    }
    MediumClaim::SetWaitForTests(nullptr);
}

// A run whose end could not remove its claim (the medium pulled out, a share's server gone for
// a moment): the process runs on, and the next run in it, of either kind, takes the folder, and
// clears what was left.
TEST(MediumClaimCalls, AClaimLeftByARunThatEndedNeverBlocksTheNextRun)
{
    for (const Kind kind : {Kind::Exclusive, Kind::Shared}) {
        for (const Call call : {Call::Rename, Call::Look, Call::Read}) {
            for (const int errore : {EIO, ENOTCONN, ESTALE}) {
                for (const Kind dopo : {Kind::Exclusive, Kind::Shared}) {
                    SCOPED_TRACE(std::string("a ") + nomeDi(kind) + "'s claim, " + nomeDi(call) + " refused with "
                                 + std::strerror(errore) + ", then a " + nomeDi(dopo));
                    QTemporaryDir cartella;
                    std::optional<MediumClaim> run;
                    ASSERT_TRUE(run.emplace(cartella.path(), kind).held());
                    const QStringList suo = contenuto(cartella.path());
                    ASSERT_EQ(suo.size(), 1);
                    {
                        const Refused rifiuto(cartella.filePath(suo[0]), call, errore);
                        run.reset();
                    }
                    ASSERT_EQ(contenuto(cartella.path()), suo) << "the claim was removed all the same";
                    {
                        const MediumClaim prossimo(cartella.path(), dopo);
                        EXPECT_EQ(prossimo.state(), State::Held);
                    }
                    if (dopo == Kind::Exclusive) {
                        EXPECT_EQ(contenuto(cartella.path()), QStringList());
                    }
                }
            }
        }
    }
}

// A run's own claim that cannot be opened, asked about or read for a moment (a share dropping
// out) is not taken for lost: still held while it is asked, by the run or by its renewal, which
// just skips that round, and still held, and renewed, once the medium answers again.
TEST(MediumClaimCalls, AClaimThatCannotBeReadForAMomentIsStillHeld)
{
    for (const Kind kind : {Kind::Exclusive, Kind::Shared}) {
        for (const Call call : {Call::Open, Call::Stat, Call::Read}) {
            for (const int errore : {EIO, ESTALE, EACCES}) {
                for (const bool rinnovo : {false, true}) {
                    SCOPED_TRACE(std::string("a ") + nomeDi(kind) + "'s claim, " + nomeDi(call) + " refused with "
                                 + std::strerror(errore) + (rinnovo ? " while it is renewed" : " while it is asked"));
                    QTemporaryDir cartella;
                    MediumClaim claim(cartella.path(), kind);
                    ASSERT_TRUE(claim.held());
                    const QString file = cartella.filePath(contenuto(cartella.path()).value(0));
                    ASSERT_TRUE(test::writtenAgo(file, std::chrono::hours(1)));
                    const qint64 vecchio = test::mtimeNs(file);
                    {
                        const Refused rifiuto(file, call, errore);
                        if (rinnovo)
                            claim.renew();
                        else
                            EXPECT_TRUE(claim.stillHeld());
                    }
                    EXPECT_EQ(test::mtimeNs(file), vecchio) << "written through a claim it could not read";
                    EXPECT_TRUE(claim.stillHeld());
                    claim.renew();
                    EXPECT_GT(test::mtimeNs(file), vecchio) << "no longer renewed";
                }
            }
        }
    }
}

// The installer's clearing of a claim whose name cannot be looked at, opened or read for now
// (a share dropping out) is not reported done: the window would run again as if the folder were
// free. Once the medium answers, the same clearing removes it.
TEST(MediumClaimCalls, AClaimThatCannotBeReadIsNotReportedCleared)
{
    for (const Call call : {Call::Look, Call::Open, Call::Read}) {
        for (const int errore : {EIO, ESTALE, EACCES}) {
            SCOPED_TRACE(std::string(nomeDi(call)) + " refused with " + std::strerror(errore));
            QTemporaryDir cartella;
            const QString cancello = cartella.filePath(QLatin1String(MediumClaimName));
            const test::HandClaim altro;
            ASSERT_TRUE(test::writeFile(cancello, altro.text()));
            ClaimHolder chi;
            chi.token = QString::fromLatin1(altro.token);
            {
                const Refused rifiuto(cancello, call, errore);
                EXPECT_FALSE(MediumClaim::Clear(cartella.path(), chi));
            }
            EXPECT_EQ(contenuto(cartella.path()), QStringList{QLatin1String(MediumClaimName)});
            EXPECT_TRUE(MediumClaim::Clear(cartella.path(), chi));
            EXPECT_EQ(contenuto(cartella.path()), QStringList());
        }
    }
}

// Staleness is the medium's clock's to tell, never this computer's: with this computer's clock
// ten minutes ahead or behind, another computer's fresh claim keeps the folder, a stale one is
// cleared, and the window is told how long ago it was renewed as the medium says.
TEST(MediumClaimCalls, AClaimIsJudgedByTheMediumsClockWhateverThisComputersSays)
{
    using std::chrono::seconds;
    for (const time_t scarto : {10 * 60, -10 * 60}) {
        for (const seconds scritto : {MediumClaim::StaleAfter - seconds(60), MediumClaim::StaleAfter + seconds(60)}) {
            const bool vivo = scritto < MediumClaim::StaleAfter;
            SCOPED_TRACE("this computer's clock " + std::to_string(scarto) + " s off, a claim written "
                         + std::to_string(scritto.count()) + " s ago");
            QTemporaryDir cartella;
            const QString cancello = cartella.filePath(QLatin1String(MediumClaimName));
            ASSERT_TRUE(test::writeFile(cancello, test::HandClaim{}.text()));
            ASSERT_TRUE(test::writtenAgo(cancello, scritto));
            clockShift = scarto;
            const qint64 medio = test::mediumNow(cartella.path()) / 1000000000;
            EXPECT_NEAR(double(::time(nullptr) - medio), double(scarto), 5.0) << "this computer's clock not moved";
            {
                const MediumClaim claim(cartella.path(), Kind::Exclusive);
                EXPECT_EQ(claim.state(), vivo ? State::Busy : State::Held);
                if (vivo) {
                    ASSERT_TRUE(claim.holder().renewedAgo);
                    EXPECT_GE(*claim.holder().renewedAgo, scritto);
                    EXPECT_LE(*claim.holder().renewedAgo, scritto + seconds(5));
                }
            }
            clockShift = 0;
            EXPECT_EQ(contenuto(cartella.path()), vivo ? QStringList{QLatin1String(MediumClaimName)} : QStringList());
        }
    }
}

// A reader holds the gate until its own claim is down, made, written and flushed: no backup can
// start in between and take the folder from under it.
TEST(MediumClaimCalls, AReaderLetsTheGateGoOnlyOnceItsOwnClaimIsDown)
{
    QTemporaryDir cartella;
    steps.clear();
    recording = true;
    {
        const MediumClaim lettore(cartella.path(), Kind::Shared);
        recording = false;
        EXPECT_TRUE(lettore.held());
    }
    readerFd = readerDir = -1;
    EXPECT_EQ(steps, (std::vector<std::string>{"reader's claim made, gate standing", "reader's claim written, gate standing",
                                               "reader's claim flushed, gate standing", "gate moved aside"}));
}

} // namespace
} // namespace torvex
