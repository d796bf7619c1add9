/*
 * Interposes the C library's rename, renameat, renameat2, link and linkat so a test can freeze a
 * process just before the first call that puts a visible file under a chosen folder. Each wrapper
 * finds the next definition with dlsym(RTLD_NEXT) once, passes the target to holdAt, then makes
 * the real call. holdAt works from the shared HeldRename the test fills in; once it holds, held
 * stays true until the test resets it.
 */
#include "HeldRename.h"

#include <dlfcn.h>
#include <stdio.h>
#include <unistd.h>

#include <cstring>

namespace torvex::test {

HeldRename& heldRename()
{
    // A function-local static, so the wrappers and the test reach the same instance.
    static HeldRename held;
    return held;
}

namespace {

void holdAt(const char* to)
{
    HeldRename& h = heldRename();
    // The target must begin with medium and go on with '/': with medium "/m/B", "/m/B/x" is held
    // but "/m/B2/x" is not; that '/' also makes strrchr below non-null.
    if (h.held || h.medium.isEmpty() || !to || std::strncmp(to, h.medium.constData(), size_t(h.medium.size())) != 0 ||
        to[h.medium.size()] != '/')
        return;
    const char* name = std::strrchr(to, '/') + 1;
    // Hidden last names, such as ".x.part", pass unheld.
    if (*name == '.')
        return;
    h.held = true;
    char byte = 'p';
    // If the pipes fail, the process ends with 99.
    if (::write(h.pausedFd, &byte, 1) != 1 || ::read(h.resumeFd, &byte, 1) != 1)
        ::_exit(99);
}

template <typename F>
F real(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

} // namespace
} // namespace torvex::test

using torvex::test::holdAt;
using torvex::test::real;

extern "C" {

int rename(const char* from, const char* to) noexcept
{
    static const auto call = real<int (*)(const char*, const char*)>("rename");
    holdAt(to);
    return call(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) noexcept
{
    static const auto call = real<int (*)(int, const char*, int, const char*)>("renameat");
    holdAt(to);
    return call(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) noexcept
{
    static const auto call = real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    holdAt(to);
    return call(fromDir, from, toDir, to, flags);
}

int link(const char* from, const char* to) noexcept
{
    static const auto call = real<int (*)(const char*, const char*)>("link");
    holdAt(to);
    return call(from, to);
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) noexcept
{
    static const auto call = real<int (*)(int, const char*, int, const char*, int)>("linkat");
    holdAt(to);
    return call(fromDir, from, toDir, to, flags);
}

} // extern "C"
