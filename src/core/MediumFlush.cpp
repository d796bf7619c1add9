#include "core/MediumFlush.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace torvex {

MediaToFlush::~MediaToFlush()
{
    for (const Medium& m : media_)
        ::close(m.fd);
}

namespace {

// A folder of the medium holding `folder`, open for reading: syncfs takes no handle opened only
// as a path. A folder the user may write in but not list (a drop box) is flushed through the
// nearest folder above it on the same medium that he may open, since a flush writes out the
// whole medium whichever of its folders it is asked through. -1, errno telling why, when there
// is none.
int aproCartellaDelSupporto(const QString& folder)
{
    QByteArray percorso = QFile::encodeName(folder);
    const int fd = ::open(percorso.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 || (errno != EACCES && errno != EPERM))
        return fd;
    const int numero = errno;
    struct stat cartella{};
    if (::stat(percorso.constData(), &cartella) != 0) {
        errno = numero;
        return -1;
    }
    for (qsizetype barra = percorso.lastIndexOf('/'); barra > 0; barra = percorso.lastIndexOf('/')) {
        percorso.truncate(barra);
        struct stat sopra{};
        if (::stat(percorso.constData(), &sopra) != 0 || sopra.st_dev != cartella.st_dev)
            break;
        if (const int su = ::open(percorso.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); su >= 0)
            return su;
    }
    errno = numero;
    return -1;
}

} // namespace

bool MediaToFlush::Add(const QString& folder)
{
    const int fd = aproCartellaDelSupporto(folder);
    if (fd < 0)
        return false;
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
        const int numero = errno;
        ::close(fd);
        errno = numero;
        return false;
    }
    // One handle per medium: a second would flush the same cache twice.
    if (std::any_of(media_.cbegin(), media_.cend(), [&](const Medium& m) { return m.device == st.st_dev; }))
        ::close(fd);
    else
        media_ << Medium{st.st_dev, fd};
    return true;
}

bool NoFlushPromise(int error)
{
    return error == EINVAL || error == EOPNOTSUPP || error == ENOSYS || error == EPERM;
}

bool MediaToFlush::Flush(int& error) const
{
    error = 0;
    for (const Medium& m : media_) {
        if (::syncfs(m.fd) != 0 && !NoFlushPromise(errno) && error == 0)
            error = errno;
    }
    return error == 0;
}

} // namespace torvex
