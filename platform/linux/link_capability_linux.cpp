#include "platform/linux/link_capability_linux.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The program never changes its own capabilities, so a process asks once;
// a child made by fork asks again.
pid_t asked_in = 0;
bool may_link = false;

bool ask_capability() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (::syscall(SYS_capget, &header, data) != 0) {
        return false;
    }
    return (data[CAP_DAC_READ_SEARCH / 32].effective & (1u << (CAP_DAC_READ_SEARCH % 32))) != 0;
}

}  // namespace

bool may_link_descriptor() {
    const pid_t self = ::getpid();
    if (asked_in != self) {
        may_link = ask_capability();
        asked_in = self;
    }
    return may_link;
}
