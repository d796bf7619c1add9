#pragma once
// A file whose reads stop inside the system call until the test lets them go: the kernel asks
// this object for leave before each read of it (a permission check of fanotify). A copy of the
// file is then caught open and half made, for the test to look at. Where the system gives no
// such check (no right to ask for it, a kernel without it) ready() is false.
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace torvex::test {

class HeldRead {
public:
    explicit HeldRead(const QString& file)
    {
        fd_ = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_CLOEXEC);
        const QByteArray percorso = QFile::encodeName(file);
        ready_ = fd_ >= 0 && ::fanotify_mark(fd_, FAN_MARK_ADD, FAN_ACCESS_PERM, AT_FDCWD, percorso.constData()) == 0;
    }
    ~HeldRead()
    {
        release();
        if (fd_ >= 0)
            ::close(fd_);
    }
    HeldRead(const HeldRead&) = delete;
    HeldRead& operator=(const HeldRead&) = delete;

    bool ready() const { return ready_; }
    // True once a read of the file stopped; a bound, not a timing: it fails the test rather
    // than hang it.
    bool waitForReader()
    {
        pollfd p{fd_, POLLIN, 0};
        fanotify_event_metadata evento{};
        if (!ready_ || ::poll(&p, 1, 20000) != 1 || ::read(fd_, &evento, sizeof evento) < ssize_t(sizeof evento))
            return false;
        held_ = evento.fd;
        return held_ >= 0;
    }
    // The read held, and every later one, goes on. Safe more than once.
    void release()
    {
        if (!ready_)
            return;
        ready_ = false;
        ::fanotify_mark(fd_, FAN_MARK_FLUSH, 0, AT_FDCWD, nullptr);
        if (held_ >= 0) {
            const fanotify_response risposta{held_, FAN_ALLOW};
            [[maybe_unused]] const ssize_t scritto = ::write(fd_, &risposta, sizeof risposta);
            ::close(held_);
            held_ = -1;
        }
    }

private:
    int fd_ = -1;
    int held_ = -1;
    bool ready_ = false;
};

// Every file under folder, hidden ones too, as its name and its rights in octal ("A1.QVN 600"),
// in name order.
inline QStringList rightsUnder(const QString& folder)
{
    QStringList visti;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        struct stat st{};
        ::lstat(QFile::encodeName(file).constData(), &st);
        visti << QFileInfo(file).fileName() + u' ' + QString::number(st.st_mode & 07777, 8);
    }
    visti.sort();
    return visti;
}

// Gives every file under folder the rights 0600.
inline void makePrivate(const QString& folder)
{
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        ::chmod(QFile::encodeName(it.next()).constData(), 0600);
}

// Runs `run` on a thread of its own and returns rightsUnder(folder) as it is when `run` is
// stopped at its first read of the file `held` holds; nullopt when it never read it.
inline std::optional<QStringList> rightsWhileHeld(HeldRead& held, const QString& folder,
                                                  const std::function<void()>& run)
{
    std::thread t(run);
    std::optional<QStringList> visti;
    if (held.waitForReader())
        visti = rightsUnder(folder);
    held.release();
    t.join();
    return visti;
}

} // namespace torvex::test
