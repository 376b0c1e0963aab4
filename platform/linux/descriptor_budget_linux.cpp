#include "platform/linux/descriptor_budget_linux.h"

#include <sys/resource.h>

namespace {

constexpr std::uint64_t kDescriptorsLeftFree = 16;

}  // namespace

std::uint64_t descriptor_ceiling() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur <= kDescriptorsLeftFree) {
        return 0;
    }
    return limit.rlim_cur - kDescriptorsLeftFree;
}
