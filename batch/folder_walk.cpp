#include <cstring>
#include <unordered_set>
#include <vector>

#include "batch/run.h"

namespace {

struct IdentityHash {
    std::size_t operator()(const FileIdentity& identity) const noexcept {
        return std::hash<std::uint64_t>{}(identity.inode * 0x9E3779B97F4A7C15ULL ^ identity.device);
    }
};

struct IdentityEqual {
    bool operator()(const FileIdentity& a, const FileIdentity& b) const noexcept {
        return a.device == b.device && a.inode == b.inode;
    }
};

using IdentitySet = std::unordered_set<FileIdentity, IdentityHash, IdentityEqual>;

// What this run has handled already. Links and hard links lead to the same
// folder or file under other names, and a folder linked into itself would
// never end; so each is entered or rewritten at most once per run, and a
// repeat is not counted again. Entries of unknown identity cannot be matched
// up and are taken as they come.
struct VisitedThisRun {
    IdentitySet folders;
    IdentitySet files;
};

VisitedThisRun visited;

// One path buffer for the whole walk: the folder being worked on, extended by
// an entry's name while that entry is handled.
struct WalkContext {
    char path[kPathLimit];
    const char* mask;
};

// True the first time this run meets `identity`, which it then remembers;
// always true for an unknown identity.
bool first_meeting(IdentitySet& set, const FileIdentity& identity) {
    return !identity.known || set.insert(identity).second;
}

void remember(IdentitySet& set, const FileIdentity& identity) {
    if (identity.known) {
        set.insert(identity);
    }
}

// A path of `length` bytes fits when its terminator does too.
bool fits(std::size_t length) { return length < kPathLimit; }

bool walk_listed_folder(WalkContext& walk, std::size_t length);

void handle_file(WalkContext& walk, std::size_t length, const ListingRecord& entry) {
    if (match_mask(entry.name.c_str(), walk.mask) != 1) {
        return;
    }
    if (!first_meeting(visited.files, entry.identity)) {
        return;
    }
    if (!fits(length + entry.name.size())) {
        ++run_statistics.files_by_mask;
        ++run_statistics.io_errors;
        return;
    }
    // A file replaced by a new one gets a new identity, under which the rest
    // of the walk may meet it again (through a link, or listed anew).
    remember(visited.files, rewrite_file(walk.path, entry.name.c_str(), entry));
}

void handle_folder(WalkContext& walk, std::size_t length, const ListingRecord& entry) {
    if (entry.name[0] == '.' || !first_meeting(visited.folders, entry.identity)) {
        return;
    }
    const std::size_t sub_length = length + entry.name.size() + 1;
    if (!fits(sub_length)) {
        ++run_statistics.io_errors;
        return;
    }
    std::memcpy(walk.path + length, entry.name.data(), entry.name.size());
    walk.path[sub_length - 1] = kPathSeparator;
    walk.path[sub_length] = '\0';
    // A sub-folder that cannot be read would otherwise leave a report that
    // claims a clean run.
    if (!walk_listed_folder(walk, sub_length)) {
        ++run_statistics.io_errors;
    }
    walk.path[length] = '\0';
}

// Reads the whole listing before working on it, so files the run itself
// creates or renames in this folder are never handed out as new entries.
bool walk_listed_folder(WalkContext& walk, std::size_t length) {
    std::vector<ListingRecord> entries;
    if (!list_folder(walk.path, entries)) {
        return false;
    }
    for (const ListingRecord& entry : entries) {
        switch (entry.kind) {
            case EntryKind::File: handle_file(walk, length, entry); break;
            case EntryKind::Folder: handle_folder(walk, length, entry); break;
            case EntryKind::Other: break;  // opening a FIFO or device could block the run
        }
    }
    return true;
}

}  // namespace

void walk_folder(const char* folder, const char* mask) {
    visited.folders.clear();
    visited.files.clear();
    WalkContext walk;
    walk.mask = mask;
    const std::size_t length = std::strlen(folder);
    // The chosen folder counts nothing when it does not fit or cannot be
    // listed: the report then reads 0, 0, 0.
    if (fits(length)) {
        std::memcpy(walk.path, folder, length + 1);
        remember(visited.folders, folder_identity(folder));
        walk_listed_folder(walk, length);
    }
    visited.folders.clear();
    visited.files.clear();
}
