#pragma once
// A disk that takes no more, for this process while an instance lives: no file grows past
// `bytes` (a write beyond fails, as on a full disk), while files can still be made, renamed
// and deleted. Root is bound by it too, unlike by file rights.
#include <sys/resource.h>

#include <csignal>

namespace torvex::test {

class FullDisk {
public:
    explicit FullDisk(rlim_t bytes)
    {
        // Past the limit the kernel also raises this signal, which would end the process.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        if (getrlimit(RLIMIT_FSIZE, &saved_) != 0)
            return;
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        active_ = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FullDisk()
    {
        if (active_)
            setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = SIG_DFL;
    bool active_ = false;
};

} // namespace torvex::test
