#include "platform/linux/link_capability_linux.h"

#include <linux/capability.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The program never changes its own capabilities, so a process asks once;
// a child made by fork asks again (a child may drop what its parent had).
bool asked = false;
bool may_link = false;

void forget_in_child() { asked = false; }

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
    if (!asked) {
        static const bool forgotten_in_children =
            ::pthread_atfork(nullptr, nullptr, forget_in_child) == 0;
        may_link = ask_capability();
        asked = forgotten_in_children;
    }
    return may_link;
}
