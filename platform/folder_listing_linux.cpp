#include "platform/folder_listing.h"

// Placeholder until the listing is written.
bool list_folder(const char*, std::vector<ListingRecord>& entries) {
    entries.clear();
    return false;
}

FileIdentity folder_identity(const char*) { return {}; }
