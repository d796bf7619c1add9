#include "MediumCalls.h"

#include "core/SaveFile.h"

#include <QFile>

#include <dlfcn.h>
#include <limits.h>
#include <stdio.h>
#include <unistd.h>

#include <cstring>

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

// Whether a rename-like call naming these paths goes on; when not, `result` is its answer.
bool goesOn(const char* from, const char* to, int& result)
{
    MediumCalls& c = mediumCalls();
    if (!onMedium(from) && !onMedium(to))
        return true;
    const int n = ++c.renames;
    if (n == c.stopAtRename)
        ::_exit(StoppedAtRename);
    if (n == c.pauseAtRename) {
        char byte = 'p';
        if (::write(c.pausedFd, &byte, 1) != 1 || ::read(c.resumeFd, &byte, 1) != 1)
            ::_exit(StoppedAtRename);
    }
    if (n == c.refuseRename) {
        errno = c.refusal;
        result = -1;
        return false;
    }
    return true;
}

// The path of the program's new file on the medium open at fd (".NAME.N.part",
// ".NAME.N.old.part"); empty for any other.
QByteArray newFileOnMedium(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[PATH_MAX + 1];
    const ssize_t n = ::readlink(link, path, PATH_MAX);
    if (n <= 0)
        return {};
    path[n] = '\0';
    const char* name = std::strrchr(path, '/');
    if (!onMedium(path) || !name || PartCopyTarget(QFile::decodeName(name + 1)).isEmpty())
        return {};
    return QByteArray(path, qsizetype(n));
}

// Counts the new file written at fd; true when the medium is full for it.
bool full(int fd)
{
    MediumCalls& c = mediumCalls();
    const QByteArray file = newFileOnMedium(fd);
    if (file.isEmpty())
        return false;
    if (!c.copies.contains(file))
        c.copies << file;
    return c.copies.indexOf(file) + 1 == c.fullAtCopy;
}

template <typename F>
F real(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

} // namespace

} // namespace torvex::test

using torvex::test::goesOn;

extern "C" {

int rename(const char* from, const char* to) noexcept
{
    static const auto call = torvex::test::real<int (*)(const char*, const char*)>("rename");
    if (int result = 0; !goesOn(from, to, result))
        return result;
    return call(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) noexcept
{
    static const auto call = torvex::test::real<int (*)(int, const char*, int, const char*)>("renameat");
    if (int result = 0; !goesOn(from, to, result))
        return result;
    return call(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) noexcept
{
    static const auto call =
        torvex::test::real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    if ((flags & RENAME_NOREPLACE) && torvex::test::mediumCalls().noReplaceUnknown &&
        (torvex::test::onMedium(from) || torvex::test::onMedium(to))) {
        errno = torvex::test::mediumCalls().noReplaceRefusal;
        return -1;
    }
    if (int result = 0; !goesOn(from, to, result))
        return result;
    return call(fromDir, from, toDir, to, flags);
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
    return call(from, to);
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) noexcept
{
    static const auto call = torvex::test::real<int (*)(int, const char*, int, const char*, int)>("linkat");
    if (torvex::test::mediumCalls().noHardLinks && (torvex::test::onMedium(from) || torvex::test::onMedium(to))) {
        errno = torvex::test::mediumCalls().hardLinkRefusal;
        return -1;
    }
    if (int result = 0; !goesOn(from, to, result))
        return result;
    return call(fromDir, from, toDir, to, flags);
}

ssize_t write(int fd, const void* data, size_t size)
{
    static const auto call = torvex::test::real<ssize_t (*)(int, const void*, size_t)>("write");
    if (!torvex::test::mediumCalls().medium.isEmpty() && torvex::test::full(fd)) {
        errno = ENOSPC;
        return -1;
    }
    return call(fd, data, size);
}

} // extern "C"
