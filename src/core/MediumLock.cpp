#include "core/MediumLock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace torvex {

MediumLock::MediumLock(const QString& folder, Kind kind)
{
    const QByteArray file = QFile::encodeName(folder + u'/' + QLatin1String(MediumLockName));
    // Writable by everyone the user's mask allows: another account's run on a shared medium
    // must be able to lock it too. A link in its place is not followed: the lock is the folder's.
    int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && kind == Kind::Shared && (errno == EACCES || errno == EROFS))
        fd = ::open(file.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct flock tutto{};
    tutto.l_type = kind == Kind::Exclusive ? F_WRLCK : F_RDLCK;
    tutto.l_whence = SEEK_SET;
    // An open-file-description lock belongs to this open file alone, not to the process: it
    // holds against another run of this process too, and closing some other descriptor of the
    // same file (as a POSIX lock would) never lets it go.
    if (::fcntl(fd, F_OFD_SETLK, &tutto) == 0) {
        fd_ = fd;
        return;
    }
    busy_ = errno == EAGAIN || errno == EACCES;
    ::close(fd);
}

MediumLock::~MediumLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace torvex
