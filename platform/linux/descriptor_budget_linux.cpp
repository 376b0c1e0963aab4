#include "platform/descriptor_budget.h"
#include "platform/linux/descriptor_budget_linux.h"

#include <dirent.h>
#include <sys/resource.h>

#include <algorithm>

#include "platform/linux/durability_linux.h"

namespace {

// One file at hand: its read descriptor, a link's folders while it is
// resolved, the temporary or a descriptor for writing in place and its
// spare, a folder being opened and the listing being read.
constexpr std::size_t kForTheFileAtHand = 8;
// A waiting replacement holds the original, the temporary and its folder.
constexpr std::size_t kPerWaitingReplacement = 3;
constexpr std::size_t kMostLevels = 32;
constexpr std::size_t kMostAhead = 32;
constexpr std::size_t kMostWaiting = 128;

DescriptorBudget shared;
std::size_t open_at_start = 0;

std::size_t descriptors_open() {
    DIR* listing = ::opendir("/proc/self/fd");
    if (listing == nullptr) {
        return 3;
    }
    std::size_t open = 0;
    while (const struct dirent* entry = ::readdir(listing)) {
        open += entry->d_name[0] != '.';
    }
    ::closedir(listing);
    return open > 0 ? open - 1 : 0;  // less the listing's own
}

std::size_t descriptor_limit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return 1024;
    }
    return static_cast<std::size_t>(limit.rlim_cur);
}

}  // namespace

// A quarter each to the levels and the read-ahead, the rest to the batch.
DescriptorBudget share_descriptors_for_walk() {
    forget_known_devices();
    const std::size_t limit = descriptor_limit();
    shared.waiting_ceiling = limit > kForTheFileAtHand ? limit - kForTheFileAtHand : 0;
    open_at_start = descriptors_open();
    const std::size_t taken = open_at_start + kForTheFileAtHand;
    const std::size_t free = limit > taken ? limit - taken : 0;
    shared.kept_folder_levels = std::clamp<std::size_t>(free / 4, 2, kMostLevels);
    shared.files_read_ahead = std::min(free / 4, kMostAhead);
    const std::size_t left = free > shared.kept_folder_levels + shared.files_read_ahead
                                 ? free - shared.kept_folder_levels - shared.files_read_ahead
                                 : 0;
    shared.waiting_replacements =
        std::clamp<std::size_t>(left / kPerWaitingReplacement, 1, kMostWaiting);
    return shared;
}

const DescriptorBudget& descriptor_budget() { return shared; }

// What is left for files read ahead once the walk's own share is kept free:
// the file at hand, the kept folder levels and the waiting replacements.
std::uint64_t descriptor_ceiling() {
    const std::size_t kept = kForTheFileAtHand + shared.kept_folder_levels +
                             shared.waiting_replacements * kPerWaitingReplacement;
    const std::size_t limit = descriptor_limit();
    return limit > kept ? limit - kept : 0;
}

bool room_for_batches(std::size_t batches) {
    const std::size_t needed = open_at_start + kForTheFileAtHand + shared.kept_folder_levels +
                               shared.files_read_ahead +
                               batches * shared.waiting_replacements * kPerWaitingReplacement;
    return needed <= descriptor_limit();
}
