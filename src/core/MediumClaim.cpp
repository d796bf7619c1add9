#include "core/MediumClaim.h"
#include "core/RandomToken.h"

#include "core/MediumFlush.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include <cerrno>
#include <climits>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace torvex {
namespace {

// A claim's file moved aside by the run that removes it, for the instant it takes to tell it is
// the claim it judged; and the file a run makes to read the medium's clock. Names of this run's
// own (its token follows), which no claim and no backup ever takes.
constexpr char GoneInfix[] = ".torvex.gone.";
constexpr char ClockPrefix[] = ".torvex.clock.";
// More than any claim the program writes; what lies beyond is not a claim of its own.
constexpr qint64 MostContent = 4096;
// How long, in all, a run waits for a reader to finish putting its claim down.
constexpr std::chrono::milliseconds MostWaitForReader{2000};
// A claim's time ahead of the medium's clock by up to this much is taken for a fresh one (a
// server's clock and its disk's stamps differ a little); beyond it, it proves no renewal.
constexpr std::chrono::seconds AheadAllowed{60};

MediumClaim::Wait waitForTests = nullptr;

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    Fd& operator=(Fd&& o) noexcept
    {
        if (this != &o)
            reset(std::exchange(o.fd_, -1));
        return *this;
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

// The medium takes no file from this run: a folder this account may not write, a medium mounted
// read-only, or one that is full.
bool noFileHere(int e)
{
    return e == EACCES || e == EPERM || e == EROFS || e == ENOSPC || e == EDQUOT;
}

qint64 nanoseconds(const struct timespec& t)
{
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Up to `most` bytes from the start of the file; nullopt where a read failed (errno says why).
std::optional<QByteArray> readAll(int fd, qint64 most)
{
    QByteArray text;
    char buf[1024];
    while (text.size() < most) {
        const ssize_t n = ::pread(fd, buf, size_t(std::min<qint64>(qint64(sizeof buf), most - text.size())), text.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        text.append(buf, n);
    }
    return text;
}

// A small file of the system's (an id, a process's status), trimmed; empty where there is none.
QByteArray systemFile(const char* path)
{
    const Fd fd(::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    return fd ? readAll(fd.get(), MostContent).value_or(QByteArray()).trimmed() : QByteArray();
}

// This computer, and this process on it, as claims name them. The name is asked of the C
// library each time (a test plays a second computer by answering for it).
struct Identity {
    QByteArray computer, machine, boot, pid, start;
};

// A process's state letter and start time (in clock ticks after the boot), from its status line:
// both come after the name, which ends with the line's last ')'.
struct ProcessStat {
    bool readable = false;
    char state = 0;
    QByteArray start;
};

ProcessStat processStat(const QByteArray& pid)
{
    ProcessStat s;
    const QByteArray line = systemFile(QByteArray("/proc/" + pid + "/stat").constData());
    const qsizetype fine = line.lastIndexOf(')');
    if (fine < 0)
        return s;
    const QList<QByteArray> campi = line.mid(fine + 1).simplified().split(' ');
    // Field 3 (the state) is the first after the name; field 22 (the start time) the 20th.
    if (campi.size() < 20)
        return s;
    s.readable = true;
    s.state = campi[0].isEmpty() ? 0 : campi[0][0];
    s.start = campi[19];
    return s;
}

// The process that made a claim on this computer in this boot is still running: the same pid
// with the same start time (a pid taken again by another process has another).
bool processRunning(const QByteArray& pid, const QByteArray& start)
{
    bool ok = false;
    const qint64 n = pid.toLongLong(&ok);
    if (!ok || n <= 0 || n > INT_MAX)
        return false;
    if (::kill(pid_t(n), 0) != 0 && errno == ESRCH)
        return false;
    const ProcessStat s = processStat(pid);
    // A process whose status cannot be read (a hidden /proc) is taken at the system's word.
    if (!s.readable)
        return true;
    return s.state != 'Z' && s.state != 'X' && s.start == start;
}

Identity thisComputer()
{
    Identity me;
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) == 0)
        me.computer = name;
    me.machine = systemFile("/etc/machine-id");
    if (me.machine.isEmpty())
        me.machine = systemFile("/var/lib/dbus/machine-id");
    me.boot = systemFile("/proc/sys/kernel/random/boot_id");
    me.pid = QByteArray::number(::getpid());
    me.start = processStat("self").start;
    return me;
}

QByteArray accountName(uid_t uid)
{
    struct passwd pw{};
    struct passwd* trovato = nullptr;
    char buf[4096];
    if (::getpwuid_r(uid, &pw, buf, sizeof buf, &trovato) == 0 && trovato && trovato->pw_name)
        return trovato->pw_name;
    return QByteArray::number(uid);
}

// A claim's content: key=value lines, the token last, so a claim whose writing was cut off
// shows as one without a token.
QByteArray compose(const char* kind, const Identity& me, const QByteArray& token)
{
    const uid_t uid = ::geteuid();
    QByteArray program = "torvex";
    if (const QString v = QCoreApplication::applicationVersion(); !v.isEmpty())
        program += ' ' + v.toUtf8();
    const auto riga = [](const char* chiave, const QByteArray& valore) {
        QByteArray pulito = valore;
        pulito.replace('\n', ' ');
        return QByteArray(chiave) + '=' + pulito + '\n';
    };
    return riga("kind", kind) + riga("computer", me.computer) + riga("machine", me.machine)
           + riga("boot", me.boot) + riga("pid", me.pid)
           + riga("start", me.start) + riga("account", accountName(uid))
           + riga("uid", QByteArray::number(uid)) + riga("program", program)
           + riga("began", QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toUtf8()) + riga("token", token);
}

// A claim as found in the folder.
struct Found {
    enum Status {
        Absent,   // no file of that name (any more)
        Claim,    // a regular file: read whole, or one this account may not open (not `readable`)
        NotAFile, // a FIFO, a link, a folder, a device: never taken for a claim nor waited on
        Error,    // it could not be looked at, or read: `error`
    } status = Absent;
    int error = 0;
    QByteArray text;
    QHash<QByteArray, QByteArray> fields;
    bool readable = false; // its content was read
    bool locked = false; // a lock is held on it (by another open file, on this computer or reported by the server)
    struct timespec mtime{};

    // Written whole: its token, the last line, is there.
    bool complete() const { return text.endsWith('\n') && !fields.value("token").isEmpty(); }
    QByteArray token() const { return complete() ? fields.value("token") : QByteArray(); }
    QByteArray kind() const { return complete() ? fields.value("kind") : QByteArray(); }
    // The same claim as `judged`: the same token, or for one without any the same bytes.
    bool same(const Found& judged) const
    {
        return status == Claim && (judged.complete() ? token() == judged.token() : text == judged.text);
    }
};

Found look(int dir, const char* name)
{
    Found f;
    struct stat st{};
    if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        f.status = errno == ENOENT ? Found::Absent : Found::Error;
        f.error = errno;
        return f;
    }
    if (!S_ISREG(st.st_mode)) {
        f.status = Found::NotAFile;
        return f;
    }
    f.status = Found::Claim;
    f.mtime = st.st_mtim;
    // Never blocks, never follows a link: what took the name since the look above may be anything.
    const Fd fd(::openat(dir, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
        if (errno == ENOENT)
            f.status = Found::Absent;
        else if (errno == ELOOP)
            f.status = Found::NotAFile;
        else if (errno != EACCES && errno != EPERM) {
            f.status = Found::Error;
            f.error = errno;
        }
        // One this account may not read is judged by its time alone.
        return f;
    }
    // A handle that cannot be asked about, or read, says nothing of what the name holds.
    if (::fstat(fd.get(), &st) != 0) {
        f.status = Found::Error;
        f.error = errno;
        return f;
    }
    if (!S_ISREG(st.st_mode)) {
        f.status = Found::NotAFile;
        return f;
    }
    f.mtime = st.st_mtim;
    std::optional<QByteArray> text = readAll(fd.get(), MostContent);
    if (!text) {
        f.status = Found::Error;
        f.error = errno;
        return f;
    }
    f.readable = true;
    f.text = std::move(*text);
    for (const QByteArray& riga : f.text.split('\n')) {
        if (const qsizetype uguale = riga.indexOf('='); uguale > 0)
            f.fields.insert(riga.left(uguale), riga.mid(uguale + 1));
    }
    struct flock chi{};
    chi.l_type = F_WRLCK;
    chi.l_whence = SEEK_SET;
    // A system that cannot tell (ENOLCK, EINVAL) leaves the other signs to judge.
    f.locked = ::fcntl(fd.get(), F_OFD_GETLK, &chi) == 0 && chi.l_type != F_UNLCK;
    return f;
}

bool putBack(int dir, const QByteArray& from, const char* to)
{
    if (::renameat2(dir, from.constData(), dir, to, RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    // A medium that cannot be asked not to replace: a second name never replaces either.
    if (::linkat(dir, from.constData(), dir, to, 0) != 0)
        return false;
    ::unlinkat(dir, from.constData(), 0);
    return true;
}

enum class Removal {
    Removed,  // the claim judged is gone
    Replaced, // another claim had taken the name meanwhile: it is back in place
    Failed,   // errno says why
};

// Removes the claim found under `name` that `isIt` tells, and nothing else: it is moved to a
// name of this run's own first, and read there. A fresh claim another run made under the name
// meanwhile goes back where it was.
Removal removeClaim(int dir, const char* name, const std::function<bool(const Found&)>& isIt, const QByteArray& token)
{
    const QByteArray gone = GoneInfix + token;
    if (::renameat(dir, name, dir, gone.constData()) != 0)
        return errno == ENOENT ? Removal::Removed : Removal::Failed;
    if (isIt(look(dir, gone.constData()))) {
        ::unlinkat(dir, gone.constData(), 0);
        return Removal::Removed;
    }
    putBack(dir, gone, name);
    return Removal::Replaced;
}

ClaimHolder holderOf(const Found& f, const Identity& me)
{
    ClaimHolder h;
    if (!f.complete())
        return h;
    h.computer = QString::fromUtf8(f.fields.value("computer"));
    h.account = QString::fromUtf8(f.fields.value("account"));
    h.program = QString::fromUtf8(f.fields.value("program"));
    h.began = QDateTime::fromString(QString::fromLatin1(f.fields.value("began")), Qt::ISODate);
    h.backup = f.kind() == "backup";
    // An earlier start of this computer leaves no run: a live claim of one is a clone's, another
    // computer made from the same disk image.
    h.thisComputer = f.fields.value("machine") == me.machine && f.fields.value("computer") == me.computer
                     && f.fields.value("boot") == me.boot;
    h.token = QString::fromLatin1(f.token());
    return h;
}

bool writeAll(int fd, const QByteArray& text)
{
    for (qint64 fatto = 0; fatto < text.size();) {
        const ssize_t n = ::pwrite(fd, text.constData() + fatto, size_t(text.size() - fatto), fatto);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        fatto += n;
    }
    // Forced to the medium, so its server stamps the time; a medium that cannot be asked to
    // keeps the claim all the same.
    return ::fsync(fd) == 0 || NoFlushPromise(errno);
}

// The tokens of this process's live claims. A process outlives a run whose claim could not be
// removed (its medium pulled out, its share's server restarted), so its running says nothing of
// that run: only this does. It is a fact of the process, not of any claim, hence process-wide.
class LiveTokens {
public:
    explicit LiveTokens(const QByteArray& token) : token_(token)
    {
        const std::lock_guard<std::mutex> lock(guard());
        tokens().insert(token_);
    }
    ~LiveTokens()
    {
        const std::lock_guard<std::mutex> lock(guard());
        tokens().remove(token_);
    }
    LiveTokens(const LiveTokens&) = delete;
    LiveTokens& operator=(const LiveTokens&) = delete;

    static bool holds(const QByteArray& token)
    {
        const std::lock_guard<std::mutex> lock(guard());
        return !token.isEmpty() && tokens().contains(token);
    }

private:
    static std::mutex& guard()
    {
        static std::mutex m;
        return m;
    }
    static QSet<QByteArray>& tokens()
    {
        static QSet<QByteArray> t;
        return t;
    }
    QByteArray token_;
};

} // namespace

struct MediumClaim::Impl {
    Fd dir;
    Identity me = thisComputer();
    QByteArray token = RandomToken(16);
    // Known live before any file names it, until the run's files are gone.
    LiveTokens liveToken{token};
    State state = State::Failed;
    int error = 0;
    ClaimHolder holder;

    // What this run holds: the gate (a backup, or a reader while it registers) and a reader's own
    // claim, with the content written in them.
    Fd gate, reader;
    QByteArray gateText, readerText;
    QByteArray readerName = MediumReaderPrefix + token;
    // Failed for what stands in a claim's place: its name.
    QString stray;
    // How long this run has waited for readers putting their claims down, and its next step.
    std::chrono::milliseconds waited{0}, step{25};

    // The medium's clock, read once when first needed: nullopt where no probe could be made.
    std::optional<std::optional<qint64>> mediumNow;

    std::mutex renewing;
    std::condition_variable stopped;
    bool stop = false;
    std::thread renewer;
    // The claim's name was found holding something else than this run's claim, by the renewal or
    // by stillHeld: the claim is another run's now, never this one's again.
    std::atomic<bool> lost{false};

    // The name this run's claim stands under: a reader's own, or the gate a backup holds.
    const char* ownName() const { return reader ? readerName.constData() : MediumClaimName; }
    // The name still holds this run's token. Only a claim read whole with another token in it, or
    // a name that holds no claim, says otherwise: a look, an open or a read that fails (EIO,
    // ESTALE, EACCES) tells nothing.
    bool ownStands() const
    {
        const Found f = look(dir.get(), ownName());
        switch (f.status) {
        case Found::Absent:
        case Found::NotAFile:
            return false;
        case Found::Error:
            return true;
        case Found::Claim:
            break;
        }
        return !f.readable || f.token() == token;
    }
    bool stillHeld()
    {
        if (state != State::Held || lost)
            return false;
        if (!ownStands())
            lost = true;
        return !lost;
    }

    void fail(int e)
    {
        state = State::Failed;
        error = e ? e : EIO;
        releaseOwn();
    }
    void failNotAFile(const char* name)
    {
        stray = QFile::decodeName(name);
        fail(EINVAL);
    }
    void busyWith(const Found& f)
    {
        state = State::Busy;
        holder = holderOf(f, me);
        if (f.status == Found::Claim) {
            if (const std::optional<qint64> eta = mediumAge(f.mtime)) {
                if (*eta < -aheadAllowedNs())
                    holder.aheadOfMedium = true;
                else
                    holder.renewedAgo = std::chrono::duration_cast<std::chrono::seconds>(
                        std::chrono::nanoseconds(std::max<qint64>(0, *eta)));
            }
        }
        releaseOwn();
    }
    // A reader that may leave no file in the folder reads it without a claim: nothing of its own stays.
    void unclaimed()
    {
        releaseOwn();
        state = State::Unclaimed;
    }
    // A reader's claim that could not be made or written: on a medium that takes no file from
    // this run (full, or read-only), read without one, as where none can be made at all; it
    // held the gate meanwhile, so no backup works there.
    void failReader(int e)
    {
        if (noFileHere(e))
            unclaimed();
        else
            fail(e);
    }

    // Waits one step for a reader that is putting its claim down; false, at once, once this run
    // has waited MostWaitForReader in all.
    bool waitForReader()
    {
        if (waited >= MostWaitForReader)
            return false;
        const std::chrono::milliseconds questo = std::min(step, MostWaitForReader - waited);
        if (waitForTests)
            waitForTests(questo);
        else
            std::this_thread::sleep_for(questo);
        waited += questo;
        step = std::min(step * 2, std::chrono::milliseconds(400));
        return true;
    }

    Fd create(const char* name) const
    {
        Fd fd(::openat(dir.get(), name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
        // Every account reads it, so another account's run can judge it; never as the umask says.
        if (fd)
            ::fchmod(fd.get(), 0644);
        return fd;
    }

    // Puts the content down in a claim just made. The lock comes first: a run on this computer
    // that finds the claim still empty sees it alive. A system that takes no lock (ENOLCK,
    // EINVAL) keeps the claim all the same: the file is the claim, the lock only says it lives.
    static bool putDown(const Fd& fd, const QByteArray& text)
    {
        struct flock tutto{};
        tutto.l_type = F_WRLCK;
        tutto.l_whence = SEEK_SET;
        ::fcntl(fd.get(), F_OFD_SETLK, &tutto);
        return writeAll(fd.get(), text);
    }

    // Removes a file of this run's own, only while it still holds this run's token, or, where
    // writing it may have failed (`whole` false), the part of this run's content that was
    // written. A claim written whole is looked at first, and another run's claim under the name
    // (one that took the folder from this run) is not even moved aside for an instant.
    void removeOwn(Fd& fd, const char* name, const QByteArray& text, bool whole)
    {
        if (!fd)
            return;
        // Closed first: a Windows-style share neither renames nor removes a file that is still
        // open. The run's process still tells it alive meanwhile.
        fd.reset();
        const auto mine = [&](const Found& f) {
            return f.status == Found::Claim && (f.token() == token || (!whole && text.startsWith(f.text)));
        };
        if (whole && !mine(look(dir.get(), name)))
            return;
        removeClaim(dir.get(), name, mine, token);
    }
    void releaseOwn()
    {
        const bool whole = state == State::Held;
        removeOwn(gate, MediumClaimName, gateText, whole);
        removeOwn(reader, readerName.constData(), readerText, whole);
    }
    Removal removeJudged(const char* name, const Found& judged)
    {
        const Removal r = removeClaim(dir.get(), name, [&](const Found& f) { return f.same(judged); }, token);
        // A Windows-style share moves no file that a client still holds open: a claim judged dead
        // that its run still holds is in use, whatever its time says.
        if (r == Removal::Failed && (errno == EBUSY || errno == ETXTBSY))
            return Removal::Replaced;
        return r;
    }

    // The medium's clock, read once, from a file this run makes there; nullopt where none can be
    // made (or written).
    std::optional<qint64> mediumClock()
    {
        if (!mediumNow) {
            mediumNow.emplace();
            const QByteArray nome = ClockPrefix + token;
            if (Fd fd = create(nome.constData())) {
                // Stamped once closed: a share's server moves a file's time to the close.
                const bool scritto = writeAll(fd.get(), token);
                fd.reset();
                struct stat st{};
                if (scritto && ::fstatat(dir.get(), nome.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
                    *mediumNow = nanoseconds(st.st_mtim);
                ::unlinkat(dir.get(), nome.constData(), 0);
            }
        }
        return *mediumNow;
    }

    static qint64 aheadAllowedNs() { return qint64(std::chrono::nanoseconds(AheadAllowed).count()); }

    // How long ago the medium's clock says a file was written: negative for a time ahead of it;
    // nullopt where that clock could not be read.
    std::optional<qint64> mediumAge(const struct timespec& mtime)
    {
        if (const std::optional<qint64> ora = mediumClock())
            return *ora - nanoseconds(mtime);
        return std::nullopt;
    }

    // Stale: the medium's clock says the claim has not been written for StaleAfter, or its time is
    // ahead of that clock by as much (a stick moved from a computer whose clock is hours ahead: the
    // time proves no renewal). The clock is read from a file this run makes there, never from this
    // computer's: computers' clocks differ.
    bool stale(const struct timespec& mtime)
    {
        const qint64 limite = qint64(std::chrono::nanoseconds(StaleAfter).count());
        if (const std::optional<qint64> eta = mediumAge(mtime))
            return *eta > limite || -*eta > limite;
        // No file can be made here (a read-only mount, a full medium, a folder this account may
        // not write): this computer's clock, with a margin for two computers' clocks that differ.
        // Otherwise another computer's dead claim would keep such a reader out for good.
        struct timespec qui{};
        ::clock_gettime(CLOCK_REALTIME, &qui);
        const qint64 eta = nanoseconds(qui) - nanoseconds(mtime);
        return eta > 2 * limite || -eta > 2 * limite;
    }

    // Written within two renewals of a live run, by the medium's clock (a time ahead of it by
    // AheadAllowed at most counts as just written), as ClaimHolder::renewedLately.
    bool renewedLately(const struct timespec& mtime)
    {
        const std::optional<qint64> eta = mediumAge(mtime);
        return eta && *eta >= -aheadAllowedNs() && *eta <= qint64(std::chrono::nanoseconds(2 * RenewEvery).count());
    }

    bool live(const Found& f)
    {
        if (f.locked)
            return true;
        if (f.complete() && f.fields.value("machine") == me.machine && !me.machine.isEmpty()
            && f.fields.value("computer") == me.computer) {
            // This computer before it last started has no run left; a claim of that look that is
            // still renewed is a clone's (another computer made from the same disk image, with
            // the same name and machine id), which is alive.
            if (f.fields.value("boot") != me.boot)
                return renewedLately(f.mtime);
            // This very process: its run is alive while the claim's token is one of its live
            // claims'. The process runs on after a run whose claim could not be removed.
            if (f.fields.value("pid") == me.pid && f.fields.value("start") == me.start)
                return LiveTokens::holds(f.token());
            // Another process of this computer (a second mount of a share does not share the
            // lock): alive while it runs and renews its claim.
            return processRunning(f.fields.value("pid"), f.fields.value("start")) && !stale(f.mtime);
        }
        // Another computer's, or one whose writing was cut off (or that may not be read): alive
        // while it is renewed.
        return !stale(f.mtime);
    }

    void exclusive()
    {
        for (int vuoti = 0, rimossi = 0;;) {
            if ((gate = create(MediumClaimName)))
                break;
            if (const int e = errno; e != EEXIST) {
                // A server that answers for its rights before it looks at the name: another
                // run's live claim there says more than that the folder may not be written.
                if (const Found f = look(dir.get(), MediumClaimName);
                    noFileHere(e) && f.status == Found::Claim && live(f))
                    return busyWith(f);
                return fail(e);
            }
            const Found f = look(dir.get(), MediumClaimName);
            if (f.status == Found::Absent) {
                if (vuoti++ < 3)
                    continue;
                return busyWith(f);
            }
            if (f.status == Found::NotAFile)
                return failNotAFile(MediumClaimName);
            if (f.status == Found::Error)
                return fail(f.error);
            if (live(f)) {
                // A reader holds the gate only while it puts its own claim down: waited for, as
                // readers wait for each other. A backup holds it for its whole run.
                if (f.kind() == "backup" || !waitForReader())
                    return busyWith(f);
                continue;
            }
            // Cleared once; a dead claim there again is no run's to wait for, nor to chase.
            if (rimossi++ > 0)
                return busyWith(f);
            switch (removeJudged(MediumClaimName, f)) {
            case Removal::Removed:
                continue;
            case Removal::Replaced:
                return busyWith(look(dir.get(), MediumClaimName));
            case Removal::Failed:
                return fail(errno);
            }
        }
        gateText = compose("backup", me, token);
        if (!putDown(gate, gateText))
            return fail(errno);
        // Readers that put their claim down before the gate was made; and what runs cut off
        // between moving a claim aside and removing it, or while reading the clock, left.
        QList<QByteArray> lettori, resti;
        {
            const int elenco = ::openat(dir.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            DIR* d = elenco >= 0 ? ::fdopendir(elenco) : nullptr;
            if (!d) {
                const int e = errno;
                if (elenco >= 0)
                    ::close(elenco);
                return fail(e);
            }
            while (const dirent* voce = ::readdir(d)) {
                if (qstrncmp(voce->d_name, MediumReaderPrefix, sizeof MediumReaderPrefix - 1) == 0)
                    lettori.append(voce->d_name);
                else if (qstrncmp(voce->d_name, GoneInfix, sizeof GoneInfix - 1) == 0
                         || qstrncmp(voce->d_name, ClockPrefix, sizeof ClockPrefix - 1) == 0)
                    resti.append(voce->d_name);
            }
            ::closedir(d);
        }
        for (const QByteArray& nome : std::as_const(lettori)) {
            const Found f = look(dir.get(), nome.constData());
            if (f.status == Found::Absent)
                continue;
            if (f.status == Found::NotAFile)
                return failNotAFile(nome.constData());
            if (f.status == Found::Error)
                return fail(f.error);
            if (live(f))
                return busyWith(f);
            switch (removeJudged(nome.constData(), f)) {
            case Removal::Removed:
                break;
            case Removal::Replaced:
                return busyWith(look(dir.get(), nome.constData()));
            case Removal::Failed:
                return fail(errno);
            }
        }
        // Another run's, for an instant; left for good only by a run cut off. A live claim moved
        // aside is still renewed by its run, so only a stale one goes.
        for (const QByteArray& nome : std::as_const(resti)) {
            struct stat st{};
            if (::fstatat(dir.get(), nome.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
                && stale(st.st_mtim))
                ::unlinkat(dir.get(), nome.constData(), 0);
        }
        state = State::Held;
    }

    void shared()
    {
        for (int prove = 0;; ++prove) {
            if ((gate = create(MediumClaimName)))
                break;
            const int e = errno;
            const bool senzaFile = noFileHere(e);
            if (e != EEXIST && !senzaFile)
                return fail(e);
            const Found f = look(dir.get(), MediumClaimName);
            if (f.status == Found::NotAFile)
                return failNotAFile(MediumClaimName);
            if (f.status == Found::Error)
                return fail(f.error);
            if (senzaFile) {
                // A folder this account may not write, a medium mounted read-only or full: read
                // without a claim beside no backup. Another reader's registration is none, nor
                // is a dead claim.
                if (f.status == Found::Absent || f.kind() == "register" || !live(f))
                    return unclaimed();
            } else {
                if (prove > 40)
                    return busyWith(f);
                if (f.status == Found::Absent)
                    continue;
                if (!live(f)) {
                    if (removeJudged(MediumClaimName, f) == Removal::Failed) {
                        // A dead backup's claim in a folder this account may not write: no
                        // backup works there.
                        if (noFileHere(errno))
                            return unclaimed();
                        return fail(errno);
                    }
                    continue;
                }
            }
            // A live claim: a backup holds the gate for its whole run, another reader only for
            // the instant it takes to put its claim down. One still being written, or that this
            // account may not read, may be either: waited for a moment, then taken for a backup's.
            if (f.kind() == "backup" || !waitForReader())
                return busyWith(f);
        }
        gateText = compose("register", me, token);
        if (!putDown(gate, gateText))
            return failReader(errno);
        reader = create(readerName.constData());
        if (!reader)
            return failReader(errno);
        readerText = compose("reader", me, token);
        if (!putDown(reader, readerText))
            return failReader(errno);
        removeOwn(gate, MediumClaimName, gateText, false);
        state = State::Held;
    }

    // Writes the claim again where it stands, so the medium stamps it renewed; a claim whose name
    // holds another's no longer stands anywhere: the file written would be a stray one (moved
    // aside by a run that cleared it) or one no name leads to.
    void rewrite()
    {
        if (!stillHeld())
            return;
        if (gate)
            renewByName(MediumClaimName, gateText);
        if (reader)
            renewByName(readerName.constData(), readerText);
    }
    // Written through a handle of its own, opened by the claim's name and closed at once: a
    // Windows-style share stamps a file's write time when the handle that wrote it closes, so
    // writes through the handle held since the claim was made would leave the claim as old, to
    // every other computer, as the run itself. The token is read through that very handle first:
    // a claim another run made under the name since is never written over.
    // Only a name that holds no claim, or a claim read whole that is not this one, is a claim
    // lost; an open, a stat or a read that fails just skips this round.
    void renewByName(const char* name, const QByteArray& text)
    {
        const Fd fd(::openat(dir.get(), name, O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
        if (!fd) {
            if (errno == ENOENT || errno == ELOOP)
                lost = true;
            return;
        }
        struct stat st{};
        if (::fstat(fd.get(), &st) != 0)
            return;
        const std::optional<QByteArray> letto = S_ISREG(st.st_mode) ? readAll(fd.get(), text.size() + 1) : QByteArray();
        if (!letto)
            return;
        if (*letto != text) {
            lost = true;
            return;
        }
        writeAll(fd.get(), text);
    }
};

MediumClaim::MediumClaim(const QString& folder, Kind kind)
    : d_(std::make_unique<Impl>())
{
    const QByteArray percorso = QFile::encodeName(folder);
    d_->dir.reset(::open(percorso.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A folder this account may pass through but not list still takes a reader's claim.
    if (!d_->dir && errno == EACCES)
        d_->dir.reset(::open(percorso.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!d_->dir) {
        d_->fail(errno);
        return;
    }
    if (kind == Kind::Exclusive)
        d_->exclusive();
    else
        d_->shared();
    if (d_->state == State::Held) {
        d_->renewer = std::thread([impl = d_.get()] {
            std::unique_lock<std::mutex> lock(impl->renewing);
            while (!impl->stopped.wait_for(lock, RenewEvery, [impl] { return impl->stop; }))
                impl->rewrite();
        });
    }
}

MediumClaim::~MediumClaim()
{
    if (d_->renewer.joinable()) {
        {
            const std::lock_guard<std::mutex> lock(d_->renewing);
            d_->stop = true;
        }
        d_->stopped.notify_all();
        d_->renewer.join();
    }
    d_->releaseOwn();
}

MediumClaim::State MediumClaim::state() const
{
    return d_->state;
}

const ClaimHolder& MediumClaim::holder() const
{
    return d_->holder;
}

int MediumClaim::error() const
{
    return d_->state == State::Failed ? d_->error : 0;
}

const QString& MediumClaim::strayEntry() const
{
    return d_->stray;
}

bool ClaimHolder::renewedLately() const
{
    return renewedAgo && *renewedAgo <= 2 * MediumClaim::RenewEvery;
}

void MediumClaim::renew()
{
    const std::lock_guard<std::mutex> lock(d_->renewing);
    d_->rewrite();
}

bool MediumClaim::stillHeld() const
{
    return d_->stillHeld();
}

ClaimHolder MediumClaim::heldBy() const
{
    if (!d_->dir)
        return {};
    const Found f = look(d_->dir.get(), MediumClaimName);
    return f.status == Found::Claim && f.token() != d_->token ? holderOf(f, d_->me) : ClaimHolder{};
}

void MediumClaim::SetWaitForTests(Wait wait)
{
    waitForTests = wait;
}

bool MediumClaim::Clear(const QString& folder, const ClaimHolder& holder)
{
    const Fd dir(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir)
        return false;
    const QByteArray token = holder.token.toLatin1();
    QList<QByteArray> nomi{MediumClaimName};
    if (!token.isEmpty())
        nomi.append(MediumReaderPrefix + token);
    const QByteArray mio = RandomToken(16);
    for (const QByteArray& nome : std::as_const(nomi)) {
        const Found f = look(dir.get(), nome.constData());
        // A name that cannot be looked at or read for now (a share dropping out) may still hold
        // the claim named: it is not known gone, and the window must not run again as if it were.
        if (f.status == Found::Error || (f.status == Found::Claim && !f.readable))
            return false;
        // A claim whose writing was cut off has no token: the window named it as such.
        if (f.status != Found::Claim || f.token() != token)
            continue;
        if (removeClaim(dir.get(), nome.constData(), [&](const Found& g) { return g.same(f); }, mio) == Removal::Failed)
            return false;
    }
    return true;
}

} // namespace torvex
