#pragma once
// File permissions as an ordinary user meets them, even when the tests run as root: while
// an instance lives, the calling thread loses the capabilities that override them (and
// gets them back after). Without such capabilities it changes nothing.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

namespace torvex::test {

class ObeyFileRights {
public:
    ObeyFileRights()
    {
        if (syscall(SYS_capget, &header_, saved_) != 0)
            return;
        __user_cap_data_struct ridotti[2];
        std::memcpy(ridotti, saved_, sizeof ridotti);
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            ridotti[cap / 32].effective &= ~(1u << (cap % 32));
        attivo_ = syscall(SYS_capset, &header_, ridotti) == 0;
    }
    ~ObeyFileRights()
    {
        if (attivo_)
            syscall(SYS_capset, &header_, saved_);
    }
    ObeyFileRights(const ObeyFileRights&) = delete;
    ObeyFileRights& operator=(const ObeyFileRights&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool attivo_ = false;
};

} // namespace torvex::test
