#pragma once
// The folders a walk works in, each opened once, and their entries.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Which file an entry leads to: device and file number, always taken from the
// opened file or folder (a listing's numbers repeat across the layers of an
// overlay mount). Two names with the same known identity are the same file.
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
    ListingRecord() = default;
    ListingRecord(std::string shown, EntryKind entry_kind, std::string system = {})
        : name(std::move(shown)), kind(entry_kind), system_name(std::move(system)) {}

    std::string name;         // as the program's byte strings show it: what the
                              // mask, the dot rule and the path limit see
    EntryKind kind = EntryKind::File;
    std::string system_name;  // where `name` cannot open the entry (Windows: a
                              // name the ANSI code page cannot hold), what does
};

// What open_file and open_sub_folder take to open the entry.
inline const std::string& name_to_open(const ListingRecord& entry) {
    return entry.system_name.empty() ? entry.name : entry.system_name;
}

// An open folder. Where the system opens names relative to an open folder
// (`handle`), its entries are found in this very folder whatever is renamed
// above it; elsewhere they are opened by `system_path`, or `path` where
// that is not set.
struct OpenFolder {
    std::intptr_t handle = -1;
    std::string path;         // as the walk reached it, ending with the separator
    FileIdentity identity;    // of the opened folder
    std::string system_path;  // where the system is asked otherwise than `path`
                              // reads, that spelling (Windows: the "\\?\"
                              // path, packed as platform/windows/wide_paths_windows.h says)
};

// Opens the folder the user named, `path` ending with the separator; links
// in it are followed as the system follows them.
bool open_chosen_folder(const char* path, OpenFolder& folder);

// Opens the sub-folder `name` (as name_to_open gives it) of `parent`. A
// symbolic link on the way, at every hop, is followed only when it is owned
// by the user running the tool or by the owner of what it leads to, so a
// link planted by another user cannot lead the run out of the tree.
bool open_sub_folder(const OpenFolder& parent, const char* name, OpenFolder& folder);

void close_folder(OpenFolder& folder);

// Lists every entry of `folder` into `entries`, in the order the system lists
// them, without '.' and '..'. Returns false, with `entries` empty, when the
// listing cannot be read.
bool list_folder(const OpenFolder& folder, std::vector<ListingRecord>& entries);
