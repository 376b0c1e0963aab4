#pragma once
// The folders and files a run has met, by identity. One flat table with open
// addressing: a tree of 200,000 files costs no allocation per file, and a
// look-up reads one or two neighbouring slots.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/folder_listing.h"

struct IdentitySlot {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;  // device and inode both 0: the slot is empty
};

struct IdentitySet {
    std::vector<IdentitySlot> slots;  // a power of two, or none before the first insert
    std::size_t used = 0;
    bool holds_zero = false;  // the identity (0, 0), which the empty slot spells
};

// True when `identity` was not in `set`, which now holds it. An unknown
// identity is never held, so it is new every time: a file whose identity
// cannot be had is handled, never taken for one met already.
bool insert_identity(IdentitySet& set, const FileIdentity& identity);

// Empties `set` and gives its memory back.
void clear_identities(IdentitySet& set);
