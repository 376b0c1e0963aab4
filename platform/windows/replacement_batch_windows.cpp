// Windows replaces each file at once, flushed before it takes the name, so
// nothing ever waits and the walk keeps its folders as it always has.
#include "platform/descriptor_budget.h"
#include "platform/file_access.h"

Replacement replace_or_wait(OpenedFile& file, const unsigned char* data, std::uint32_t length,
                            FileIdentity& identity_after) {
    return replace_opened_file(file, data, length, identity_after) ? Replacement::Done
                                                                  : Replacement::Failed;
}

SettledReplacements take_settled_replacements(bool) { return {}; }

namespace {

// The walk keeps its first 32 levels open, and every 32nd below.
const DescriptorBudget kHandlesAreNotScarce{.kept_folder_levels = 64};

}  // namespace

DescriptorBudget share_descriptors_for_walk() { return kHandlesAreNotScarce; }

const DescriptorBudget& descriptor_budget() { return kHandlesAreNotScarce; }
