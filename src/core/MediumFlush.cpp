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

bool MediaToFlush::Add(const QString& folder)
{
    // A folder open for reading: syncfs takes no handle opened only as a path.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

bool MediaToFlush::Flush(int& error) const
{
    error = 0;
    for (const Medium& m : media_) {
        if (::syncfs(m.fd) != 0 && errno != EINVAL && errno != EOPNOTSUPP && error == 0)
            error = errno;
    }
    return error == 0;
}

} // namespace torvex
