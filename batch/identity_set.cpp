#include "batch/identity_set.h"

namespace {

// Enough for a small tree without growing; grown by doubling at three
// quarters full, so probes stay short.
constexpr std::size_t kFirstSlots = 1024;

bool is_empty(const IdentitySlot& slot) { return slot.device == 0 && slot.inode == 0; }

// File numbers come in runs (a folder's files are often numbered one after
// the other), so both halves are mixed and the high bits of the product
// pick the slot.
std::size_t home_of(std::uint64_t device, std::uint64_t inode, std::size_t mask) {
    std::uint64_t mixed = (inode ^ (device * 0xC2B2AE3D27D4EB4FULL)) * 0x9E3779B97F4A7C15ULL;
    mixed ^= mixed >> 29;
    return static_cast<std::size_t>(mixed) & mask;
}

// The slot that holds (device, inode), or the empty one where it belongs.
IdentitySlot& slot_for(std::vector<IdentitySlot>& slots, std::uint64_t device, std::uint64_t inode) {
    const std::size_t mask = slots.size() - 1;
    for (std::size_t at = home_of(device, inode, mask);; at = (at + 1) & mask) {
        IdentitySlot& slot = slots[at];
        if (is_empty(slot) || (slot.device == device && slot.inode == inode)) {
            return slot;
        }
    }
}

void grow(IdentitySet& set) {
    std::vector<IdentitySlot> larger(set.slots.empty() ? kFirstSlots : set.slots.size() * 2);
    for (const IdentitySlot& slot : set.slots) {
        if (!is_empty(slot)) {
            slot_for(larger, slot.device, slot.inode) = slot;
        }
    }
    set.slots.swap(larger);
}

}  // namespace

bool insert_identity(IdentitySet& set, const FileIdentity& identity) {
    if (!identity.known) {
        return true;
    }
    if (identity.device == 0 && identity.inode == 0) {
        const bool first = !set.holds_zero;
        set.holds_zero = true;
        return first;
    }
    if ((set.used + 1) * 4 > set.slots.size() * 3) {
        grow(set);
    }
    IdentitySlot& slot = slot_for(set.slots, identity.device, identity.inode);
    if (!is_empty(slot)) {
        return false;
    }
    slot = {identity.device, identity.inode};
    ++set.used;
    return true;
}

void clear_identities(IdentitySet& set) { set = IdentitySet{}; }
