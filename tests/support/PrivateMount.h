#pragma once
// A mount in this thread's own copy of the mount table, so nothing outside the test sees it: a
// file or folder mounted a second time at another path, or a new, empty file system of its
// own. Where the system lets no mount be made (an ordinary user, a container without the
// right) there is none, and the case is not tried.
#include <QFile>
#include <QString>

#include <sched.h>
#include <sys/mount.h>

namespace torvex::test {

class PrivateMount {
public:
    enum Kind { SecondPath, NewFileSystem };

    // SecondPath: `what` (a file or folder) at `there`; NewFileSystem: an empty one at `there`.
    PrivateMount(const QString& what, const QString& there, Kind kind = SecondPath) : there_(QFile::encodeName(there))
    {
        static thread_local const bool propria =
            ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        made_ = propria && (kind == SecondPath ? ::mount(QFile::encodeName(what).constData(), there_.constData(),
                                                         nullptr, MS_BIND, nullptr) == 0
                                               : ::mount("torvex-test", there_.constData(), "tmpfs", 0, nullptr) == 0);
    }
    ~PrivateMount()
    {
        if (made_)
            ::umount2(there_.constData(), MNT_DETACH);
    }
    PrivateMount(const PrivateMount&) = delete;
    PrivateMount& operator=(const PrivateMount&) = delete;
    bool made() const { return made_; }

private:
    QByteArray there_;
    bool made_ = false;
};

} // namespace torvex::test
