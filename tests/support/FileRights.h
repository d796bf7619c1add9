#pragma once
// File permissions as an ordinary user meets them, even when the tests run as root: while
// an instance lives, the calling thread loses the capabilities that override them (and
// gets them back after). Without such capabilities it changes nothing.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>

namespace torvex::test {

// While an instance lives, the calling thread lacks the given capabilities (and gets them
// back after). Without them it changes nothing.
class WithoutCapabilities {
public:
    explicit WithoutCapabilities(std::initializer_list<int> capabilities)
    {
        if (syscall(SYS_capget, &header_, saved_) != 0)
            return;
        __user_cap_data_struct ridotti[2];
        std::memcpy(ridotti, saved_, sizeof ridotti);
        for (int cap : capabilities)
            ridotti[cap / 32].effective &= ~(1u << (cap % 32));
        attivo_ = syscall(SYS_capset, &header_, ridotti) == 0;
    }
    ~WithoutCapabilities()
    {
        if (attivo_)
            syscall(SYS_capset, &header_, saved_);
    }
    WithoutCapabilities(const WithoutCapabilities&) = delete;
    WithoutCapabilities& operator=(const WithoutCapabilities&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool attivo_ = false;
};

class ObeyFileRights : public WithoutCapabilities {
public:
    ObeyFileRights() : WithoutCapabilities({CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {}
};

} // namespace torvex::test
