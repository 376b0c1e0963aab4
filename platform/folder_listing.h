#pragma once
// Listing one folder's entries.
#include <cstdint>
#include <string>
#include <vector>

// Which file an entry leads to: device and file number. Two names with the
// same known identity are the same file (hard links, links to it).
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool known = false;
};

inline bool same_file(const FileIdentity& a, const FileIdentity& b) {
    return a.known && b.known && a.device == b.device && a.inode == b.inode;
}

// File: anything to be handed to the rewriter, a link whose target is missing
// included. Other: FIFOs, sockets, devices; never opened.
enum class EntryKind : std::uint8_t { File, Folder, Other };

struct ListingRecord {
    std::string name;
    EntryKind kind = EntryKind::File;
    bool size_known = false;       // a listing need not look at every file
    std::uint64_t size = 0;
    FileIdentity identity;         // of what the entry leads to, through links
};

// Lists every entry of `folder` (a path ending with the separator) into
// `entries`, in the order the system lists them ('.' and '..' may appear).
// Returns false, with `entries` empty, when the listing cannot be started.
bool list_folder(const char* folder, std::vector<ListingRecord>& entries);

// The identity of the folder itself, following links; unknown on failure.
FileIdentity folder_identity(const char* folder);
