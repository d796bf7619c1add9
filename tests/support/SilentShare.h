#pragma once
// A real share that has stopped answering: a user-space file system mounted at `on` whose
// server never answers, in this thread's own copy of the mount table (threads it starts later
// share it), over a scratch file system on `on`'s folder, so nothing outside the test sees
// either. Every look at `on` or below it blocks in the kernel until stopWaiting() (or the end
// of the object) cuts the link to the server, which makes such looks fail at once. Where the
// system lets no mount be made (an ordinary user, a container without the right, no FUSE
// device) there is none, and why() says so.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <atomic>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace torvex::test {

class SilentShare {
public:
    // on: a folder one level below an existing one (e.g. "/mnt/old_nas").
    explicit SilentShare(const QString& on)
        : on_(QFile::encodeName(on))
        , above_(QFile::encodeName(QDir::cleanPath(on + QStringLiteral("/.."))))
    {
        static thread_local const bool propria =
            ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        if (!propria) {
            why_ = "no mount namespace of its own can be made here";
            return;
        }
        if (::mount("scratch", above_.constData(), "tmpfs", 0, "size=1m") != 0) {
            why_ = "no scratch file system can be mounted here";
            return;
        }
        scratch_ = true;
        ::mkdir(on_.constData(), 0755);
        fd_ = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (fd_ < 0) {
            why_ = "there is no FUSE device here";
            return;
        }
        const QByteArray opzioni = "fd=" + QByteArray::number(fd_.load()) + ",rootmode=40000,user_id=0,group_id=0";
        if (::mount("old_nas", on_.constData(), "fuse", MS_NOSUID | MS_NODEV, opzioni.constData()) != 0) {
            why_ = "no FUSE mount can be made here";
            stopWaiting();
            return;
        }
        made_ = true;
    }
    ~SilentShare()
    {
        stopWaiting();
        if (made_)
            ::umount2(on_.constData(), MNT_DETACH);
        if (scratch_)
            ::umount2(above_.constData(), MNT_DETACH);
    }
    SilentShare(const SilentShare&) = delete;
    SilentShare& operator=(const SilentShare&) = delete;

    bool made() const { return made_; }
    const char* why() const { return why_; }
    // Cuts the link to the server: every look blocked in the share fails, and so do later ones.
    // Safe from any thread, and more than once.
    void stopWaiting()
    {
        if (const int fd = fd_.exchange(-1); fd >= 0)
            ::close(fd);
    }

private:
    QByteArray on_;
    QByteArray above_;
    std::atomic<int> fd_{-1};
    bool made_ = false;
    bool scratch_ = false;
    const char* why_ = "";
};

} // namespace torvex::test
