#pragma once
// Claims on a folder as the tests make them: written by hand as another computer, another start
// of this one or a run cut off would have left them; held by another process, which the test
// kills; or met by another account of this computer.
#include "core/MediumClaim.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace torvex::test {

inline QByteArray systemId(const char* path)
{
    QFile f(QString::fromLatin1(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
}

// This computer and a process of it (this one unless told) as a claim names them.
struct ThisRun {
    QByteArray computer, machine, boot, pid, start;
    explicit ThisRun(pid_t process = ::getpid())
    {
        char nome[256] = {};
        ::gethostname(nome, sizeof nome - 1);
        computer = nome;
        machine = systemId("/etc/machine-id");
        if (machine.isEmpty())
            machine = systemId("/var/lib/dbus/machine-id");
        boot = systemId("/proc/sys/kernel/random/boot_id");
        pid = QByteArray::number(process);
        const QByteArray stat = systemId(("/proc/" + pid + "/stat").constData());
        start = stat.mid(stat.lastIndexOf(')') + 2).split(' ').value(19);
    }
};

// A claim's file as a run writes it.
struct HandClaim {
    QByteArray kind = "backup";
    QByteArray computer = "OFFICE-PC";
    QByteArray machine = "0123456789abcdef0123456789abcdef";
    QByteArray boot = "00000000-1111-2222-3333-444444444444";
    QByteArray pid = "4242", start = "123456";
    QByteArray account = "installer2";
    QByteArray began = "2026-03-04T05:06:07Z";
    QByteArray token = "handmadetoken001";

    // The same fields as this computer, this start, and a process of it that is running: this
    // one unless told.
    static HandClaim ofThisRun(pid_t process = ::getpid())
    {
        const ThisRun me(process);
        HandClaim c;
        c.computer = me.computer;
        c.machine = me.machine;
        c.boot = me.boot;
        c.pid = me.pid;
        c.start = me.start;
        return c;
    }
    QByteArray text() const
    {
        return "kind=" + kind + "\ncomputer=" + computer + "\nmachine=" + machine + "\nboot=" + boot + "\npid=" + pid
               + "\nstart=" + start + "\naccount=" + account + "\nuid=1001\nprogram=torvex 0.1\nbegan=" + began
               + "\ntoken=" + token + '\n';
    }
};

// The token a claim's file names; empty where it names none.
inline QByteArray tokenIn(const QByteArray& text)
{
    const qsizetype at = text.lastIndexOf("\ntoken=");
    return at < 0 ? QByteArray() : text.mid(at + 7).trimmed();
}

inline bool writeFile(const QString& path, const QByteArray& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

inline qint64 mtimeNs(const QString& path)
{
    struct stat st{};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// The medium's clock now, as the file system stamps a file just written in `folder`.
inline qint64 mediumNow(const QString& folder)
{
    const QString probe = folder + QStringLiteral("/.test.clock");
    writeFile(probe, "x");
    const qint64 now = mtimeNs(probe);
    QFile::remove(probe);
    return now;
}

// Sets the file's time `ago` before the medium's now.
inline bool writtenAgo(const QString& path, std::chrono::seconds ago)
{
    const qint64 t = mediumNow(QFileInfo(path).absolutePath()) - qint64(std::chrono::nanoseconds(ago).count());
    const struct timespec tempi[2] = {{0, UTIME_OMIT}, {time_t(t / 1000000000), long(t % 1000000000)}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), tempi, AT_SYMLINK_NOFOLLOW) == 0;
}

// An open-file-description lock on the whole file, as a run holds on its claim; none for an
// empty path.
class OfdLock {
public:
    explicit OfdLock(const QString& path)
    {
        if (path.isEmpty())
            return;
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        struct flock tutto{};
        tutto.l_type = F_WRLCK;
        tutto.l_whence = SEEK_SET;
        EXPECT_EQ(::fcntl(fd_, F_OFD_SETLK, &tutto), 0) << path.toStdString();
    }
    ~OfdLock()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OfdLock(const OfdLock&) = delete;
    OfdLock& operator=(const OfdLock&) = delete;

private:
    int fd_ = -1;
};

// A claim held by another process of this computer until the test kills it.
class ClaimInChild {
public:
    ClaimInChild(const QString& folder, MediumClaim::Kind kind)
    {
        int pronto[2];
        if (::pipe(pronto) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            const MediumClaim claim(folder, kind);
            const char byte = claim.held() ? 'y' : 'n';
            if (::write(pronto[1], &byte, 1) == 1)
                ::pause();
            ::_exit(0);
        }
        char byte = 0;
        held_ = pid_ > 0 && ::read(pronto[0], &byte, 1) == 1 && byte == 'y';
        ::close(pronto[0]);
        ::close(pronto[1]);
    }
    ~ClaimInChild() { kill(); }
    ClaimInChild(const ClaimInChild&) = delete;
    ClaimInChild& operator=(const ClaimInChild&) = delete;

    bool held() const { return held_; }
    // Killed as a power cut or the task manager ends it: nothing of its own runs, and it is reaped.
    void kill()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
    bool held_ = false;
};

// An unprivileged account of this computer ("nobody"), with the usual umask 022, in a process of
// its own that runs the test's steps on demand and answers with their results. It is forked at
// once, before the test holds a claim: a process forked while another thread (a claim's renewal)
// may hold the allocator's lock could hang in its first allocation.
class AnotherAccount {
public:
    // Only root can switch: `why` says so otherwise.
    static bool possible(std::string& why)
    {
        if (::geteuid() == 0)
            return true;
        why = "switching to another account takes root; the tests run as uid " + std::to_string(::geteuid());
        return false;
    }

    explicit AnotherAccount(std::vector<std::function<int()>> steps)
    {
        int andata[2], ritorno[2];
        if (::pipe(andata) != 0 || ::pipe(ritorno) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(andata[1]);
            ::close(ritorno[0]);
            const bool ok = ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
            ::umask(022);
            for (unsigned char quale = 0; ::read(andata[0], &quale, 1) == 1;) {
                const unsigned char esito = ok && quale < steps.size() ? (unsigned char)steps[quale]() : 255;
                if (::write(ritorno[1], &esito, 1) != 1)
                    break;
            }
            ::_exit(0);
        }
        ::close(andata[0]);
        ::close(ritorno[1]);
        to_ = andata[1];
        from_ = ritorno[0];
    }
    ~AnotherAccount()
    {
        ::close(to_);
        ::close(from_);
        if (pid_ > 0)
            ::waitpid(pid_, nullptr, 0);
    }
    AnotherAccount(const AnotherAccount&) = delete;
    AnotherAccount& operator=(const AnotherAccount&) = delete;

    // The result of step `which`, run now as that account; -1 when it could not run.
    int operator()(int which) const
    {
        const unsigned char quale = (unsigned char)which;
        unsigned char esito = 255;
        if (::write(to_, &quale, 1) != 1 || ::read(from_, &esito, 1) != 1 || esito == 255)
            return -1;
        return esito;
    }

private:
    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
};

} // namespace torvex::test
