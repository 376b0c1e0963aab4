#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "batch/run.h"
#include "platform/descriptor_budget.h"
#include "platform/temporary_name.h"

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

// What this run has handled already, by the identities of the opened folders
// and files. Links and hard links lead to the same folder or file under other
// names, and a folder linked into itself would never end; so each is entered
// or rewritten at most once per run, and a repeat is not counted again.
struct VisitedThisRun {
    IdentitySet folders;
    IdentitySet files;
};

VisitedThisRun visited;

// Every folder from the chosen one down to the one being listed. Entries are
// opened relative to their folder, so the walk stays in the folders it
// entered whatever is renamed above them. The first levels keep their
// descriptors, and below them every 32nd folder while the walk's share of
// descriptors lasts, so a tree thousands of levels deep, or a small limit
// on descriptors, costs reopening folders, never a file left out: a folder
// given up is opened again by name from the nearest open one above when the
// walk comes back to it.
constexpr std::size_t kOpenEvery = 32;

struct Level {
    OpenFolder folder;  // handle closed while given up; path and identity kept
    std::string name;   // as the level above opens it (name_to_open)
};

struct WalkContext {
    std::vector<Level> levels;
    const char* mask;
    std::size_t most_open = 32;  // levels open at once, the one listed included
    std::size_t open = 0;
};

// Half the share for the first levels, so that deeper ones are left some.
bool keeps_open(const WalkContext& walk, std::size_t depth) {
    return depth < walk.most_open / 2 || (depth % kOpenEvery == 0 && walk.open < walk.most_open);
}

bool is_open(const OpenFolder& folder) { return folder.handle >= 0; }

// True the first time this run meets `identity`, which it then remembers.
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

// Opens the deepest level again from the nearest open level above it; false
// when its names no longer lead to the folder the walk was in.
bool reopen_deepest(WalkContext& walk) {
    std::size_t from = walk.levels.size() - 1;
    while (!is_open(walk.levels[from].folder)) {
        --from;  // the chosen folder always stays open
    }
    OpenFolder reached;
    for (std::size_t depth = from + 1; depth < walk.levels.size(); ++depth) {
        OpenFolder next;
        const OpenFolder& above = depth == from + 1 ? walk.levels[from].folder : reached;
        const bool opened = open_sub_folder(above, walk.levels[depth].name.c_str(), next);
        close_folder(reached);
        if (!opened) {
            return false;
        }
        reached = next;
    }
    Level& deepest = walk.levels.back();
    if (!same_file(reached.identity, deepest.folder.identity)) {
        close_folder(reached);
        return false;
    }
    deepest.folder.handle = reached.handle;
    ++walk.open;
    return true;
}

bool walk_listed_folder(WalkContext& walk);

// A temporary left by a run that was killed is ours, not the user's.
bool takes_part(const WalkContext& walk, const ListingRecord& entry) {
    return entry.kind == EntryKind::File && !is_temporary_name(entry.name.c_str()) &&
           match_mask(entry.name.c_str(), walk.mask) == 1;
}

bool fits_in_folder(const WalkContext& walk, const ListingRecord& entry) {
    return fits(walk.levels.back().folder.path.size() + entry.name.size());
}

// Collects in `files` the entries from `first` up to the next sub-folder that
// take part, and returns where that stretch ends: the sub-folder's place, or
// the end of the listing.
std::size_t files_up_to_folder(const WalkContext& walk, const std::vector<ListingRecord>& entries,
                               std::size_t first, std::vector<const ListingRecord*>& files) {
    files.clear();
    std::size_t at = first;
    for (; at < entries.size() && entries[at].kind != EntryKind::Folder; ++at) {
        if (takes_part(walk, entries[at])) {
            files.push_back(&entries[at]);
        }
    }
    return at;
}

// Tells the platform which files this folder opens before the walk enters
// its next sub-folder, so that it may read them ahead.
void expect_files_of(const WalkContext& walk, const std::vector<const ListingRecord*>& files) {
    std::vector<std::string> names;
    for (const ListingRecord* file : files) {
        if (fits_in_folder(walk, *file)) {
            names.push_back(name_to_open(*file));
        }
    }
    expect_files(walk.levels.back().folder, std::move(names));
}

// `entry` takes part: it is counted, whether it can be opened or not.
void handle_file(WalkContext& walk, const ListingRecord& entry) {
    const OpenFolder& here = walk.levels.back().folder;
    OpenedFile file;
    if (!fits_in_folder(walk, entry) || !open_file(here, name_to_open(entry).c_str(), file)) {
        count_file(FileOutcome::Failed);
        return;
    }
    if (!first_meeting(visited.files, file.as_opened.identity)) {
        close_file(file);
        return;
    }
    // A file replaced by a new one gets a new identity, under which the rest
    // of the walk may meet it again (through a link, or listed anew).
    remember(visited.files, rewrite_file(file));
}

// A sub-folder that cannot be opened or read, or a link to one that is
// refused, counts one io_error, so that the report does not claim a clean run.
void handle_folder(WalkContext& walk, const ListingRecord& entry) {
    if (entry.name[0] == '.') {
        return;
    }
    const std::size_t depth = walk.levels.size() - 1;
    OpenFolder sub;
    if (!fits(walk.levels[depth].folder.path.size() + entry.name.size() + 1) ||
        !open_sub_folder(walk.levels[depth].folder, name_to_open(entry).c_str(), sub)) {
        ++run_statistics.io_errors;
        return;
    }
    if (!first_meeting(visited.folders, sub.identity)) {
        close_folder(sub);
        return;
    }
    walk.levels.push_back({sub, name_to_open(entry)});
    ++walk.open;
    if (!keeps_open(walk, depth)) {
        close_folder(walk.levels[depth].folder);
        --walk.open;
    }
    if (!walk_listed_folder(walk)) {
        ++run_statistics.io_errors;
    }
    if (is_open(walk.levels.back().folder)) {
        close_folder(walk.levels.back().folder);
        --walk.open;
    }
    walk.levels.pop_back();
}

// Reads the whole listing before working on it, so files the run itself
// creates or renames in this folder are never handed out as new entries.
// Files are expected up to the next sub-folder only, so that none is held
// open ahead while a sub-folder's tree is walked.
bool walk_listed_folder(WalkContext& walk) {
    std::vector<ListingRecord> entries;
    if (!list_folder(walk.levels.back().folder, entries)) {
        return false;
    }
    std::vector<const ListingRecord*> files;
    std::size_t at = 0;
    while (at < entries.size()) {
        // Back from a sub-folder that gave up this folder's descriptor. If it
        // cannot be had again, the rest of the folder is lost: one io_error.
        if (!is_open(walk.levels.back().folder) && !reopen_deepest(walk)) {
            ++run_statistics.io_errors;
            return true;
        }
        at = files_up_to_folder(walk, entries, at, files);
        expect_files_of(walk, files);
        for (const ListingRecord* file : files) {
            walked_one_entry();
            handle_file(walk, *file);
        }
        if (at < entries.size()) {
            walked_one_entry();
            handle_folder(walk, entries[at++]);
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
    walk.most_open = share_descriptors_for_walk().kept_folder_levels;
    OpenFolder chosen;
    // The chosen folder counts nothing when it does not fit or cannot be
    // listed: the report then reads 0, 0, 0.
    if (fits(std::strlen(folder)) && open_chosen_folder(folder, chosen)) {
        remember(visited.folders, chosen.identity);
        walk.levels.push_back({chosen, std::string()});
        walk.open = 1;
        walk_listed_folder(walk);
        forget_expected_files();
        settle_rewritten_files();
        close_folder(walk.levels.front().folder);
    }
    visited.folders.clear();
    visited.files.clear();
}
