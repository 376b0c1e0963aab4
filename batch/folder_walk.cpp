#include <cstring>
#include <string>
#include <vector>

#include "batch/identity_set.h"
#include "batch/run.h"
#include "platform/descriptor_budget.h"
#include "platform/temporary_name.h"

namespace {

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

// A folder's entries, as listed at its turn or ahead of it.
struct Listing {
    std::vector<ListingRecord> entries;
    bool read = false;
    bool announced = false;  // the files up to its first sub-folder already expected
};

// The next sibling of a folder without sub-folders, opened and listed while
// that folder's files are read, its first files expected after them: a cold
// disk or a share then has the next folder's requests to work on instead of
// a pause between folders. Taken at its turn, in the order of the walk.
struct ListedAhead {
    bool ready = false;
    std::string name;  // as listed in the parent
    OpenFolder folder;
    Listing listing;
};

struct WalkContext {
    std::vector<Level> levels;
    const char* mask;
    std::size_t most_open = 32;  // levels open at once, the one listed included
    std::size_t open = 0;
    ListedAhead ahead;
};

// Half the share for the first levels, so that deeper ones are left some.
bool keeps_open(const WalkContext& walk, std::size_t depth) {
    return depth < walk.most_open / 2 || (depth % kOpenEvery == 0 && walk.open < walk.most_open);
}

bool is_open(const OpenFolder& folder) { return folder.handle >= 0; }

// True the first time this run meets `identity`, which it then remembers.
bool first_meeting(IdentitySet& set, const FileIdentity& identity) {
    return insert_identity(set, identity);
}

void remember(IdentitySet& set, const FileIdentity& identity) { insert_identity(set, identity); }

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

bool walk_listed_folder(WalkContext& walk, Listing& listing, const ListingRecord* next_sibling);

// A temporary left by a run that was killed is ours, not the user's.
bool takes_part(const WalkContext& walk, const ListingRecord& entry) {
    return entry.kind == EntryKind::File && !is_temporary_name(entry.name.c_str()) &&
           match_mask(entry.name.c_str(), walk.mask) == 1;
}

bool fits_in(const OpenFolder& folder, const ListingRecord& entry) {
    return fits(folder.path.size() + entry.name.size());
}

bool fits_in_folder(const WalkContext& walk, const ListingRecord& entry) {
    return fits_in(walk.levels.back().folder, entry);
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

std::vector<std::string> names_that_fit(const OpenFolder& folder,
                                        const std::vector<const ListingRecord*>& files) {
    std::vector<std::string> names;
    for (const ListingRecord* file : files) {
        if (fits_in(folder, *file)) {
            names.push_back(name_to_open(*file));
        }
    }
    return names;
}

// Tells the platform which files this folder opens before the walk enters
// its next sub-folder, so that it may read them ahead.
void expect_files_of(const WalkContext& walk, const std::vector<const ListingRecord*>& files) {
    const OpenFolder& here = walk.levels.back().folder;
    expect_files(here, names_that_fit(here, files));
}

bool has_sub_folders(const std::vector<ListingRecord>& entries) {
    for (const ListingRecord& entry : entries) {
        if (entry.kind == EntryKind::Folder) {
            return true;
        }
    }
    return false;
}

// The sub-folder the walk enters right after the one at `at`, when no other
// entry comes between them.
const ListingRecord* next_sub_folder(const std::vector<ListingRecord>& entries, std::size_t at) {
    if (at + 1 < entries.size() && entries[at + 1].kind == EntryKind::Folder &&
        entries[at + 1].name[0] != '.') {
        return &entries[at + 1];
    }
    return nullptr;
}

void drop_listed_ahead(WalkContext& walk) {
    close_folder(walk.ahead.folder);
    walk.ahead = ListedAhead{};
}

// Opens and lists `sibling` of the folder being walked, and expects its
// first files after this folder's. Anything that fails is left to its turn,
// which opens it again and counts the failure.
void list_ahead(WalkContext& walk, const ListingRecord& sibling) {
    if (walk.levels.size() < 2) {
        return;
    }
    const OpenFolder& parent = walk.levels[walk.levels.size() - 2].folder;
    ListedAhead& ahead = walk.ahead;
    drop_listed_ahead(walk);
    if (!is_open(parent) || !fits(parent.path.size() + sibling.name.size() + 1) ||
        !open_sub_folder(parent, name_to_open(sibling).c_str(), ahead.folder)) {
        return;
    }
    if (!list_folder(ahead.folder, ahead.listing.entries)) {
        close_folder(ahead.folder);
        return;
    }
    std::vector<const ListingRecord*> files;
    files_up_to_folder(walk, ahead.listing.entries, 0, files);
    expect_more_files(ahead.folder, names_that_fit(ahead.folder, files));
    ahead.ready = true;
    ahead.name = sibling.name;
    ahead.listing.read = true;
    ahead.listing.announced = true;
}

// The sub-folder `entry` as listed ahead, if it was.
bool take_listed_ahead(WalkContext& walk, const ListingRecord& entry, OpenFolder& folder,
                       Listing& listing) {
    ListedAhead& ahead = walk.ahead;
    if (!ahead.ready || ahead.name != entry.name) {
        return false;
    }
    folder = ahead.folder;
    listing = std::move(ahead.listing);
    ahead = ListedAhead{};
    return true;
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
void handle_folder(WalkContext& walk, const ListingRecord& entry, const ListingRecord* next_sibling) {
    if (entry.name[0] == '.') {
        return;
    }
    const std::size_t depth = walk.levels.size() - 1;
    OpenFolder sub;
    Listing listing;
    if (!take_listed_ahead(walk, entry, sub, listing) &&
        (!fits(walk.levels[depth].folder.path.size() + entry.name.size() + 1) ||
         !open_sub_folder(walk.levels[depth].folder, name_to_open(entry).c_str(), sub))) {
        ++run_statistics.io_errors;
        return;
    }
    if (!first_meeting(visited.folders, sub.identity)) {
        if (listing.announced) {
            expect_files(walk.levels[depth].folder, {});  // nothing expected in it is opened
        }
        close_folder(sub);
        return;
    }
    walk.levels.push_back({sub, name_to_open(entry)});
    ++walk.open;
    if (!keeps_open(walk, depth)) {
        close_folder(walk.levels[depth].folder);
        --walk.open;
    }
    if (!walk_listed_folder(walk, listing, next_sibling)) {
        ++run_statistics.io_errors;
    }
    if (is_open(walk.levels.back().folder)) {
        close_folder(walk.levels.back().folder);
        --walk.open;
    }
    walk.levels.pop_back();
}

// Reads the whole listing before working on it (unless it was listed
// ahead), so files the run itself creates or renames in this folder are
// never handed out as new entries. Files are expected up to the next
// sub-folder only, so that none is held open ahead while a sub-folder's
// tree is walked; a folder without sub-folders has its next sibling listed
// ahead instead.
bool walk_listed_folder(WalkContext& walk, Listing& listing, const ListingRecord* next_sibling) {
    if (!listing.read && !list_folder(walk.levels.back().folder, listing.entries)) {
        return false;
    }
    const std::vector<ListingRecord>& entries = listing.entries;
    const bool lists_sibling_ahead = next_sibling != nullptr && !has_sub_folders(entries);
    std::vector<const ListingRecord*> files;
    std::size_t at = 0;
    bool first_stretch = true;
    while (at < entries.size()) {
        // Back from a sub-folder that gave up this folder's descriptor. If it
        // cannot be had again, the rest of the folder is lost: one io_error.
        if (!is_open(walk.levels.back().folder) && !reopen_deepest(walk)) {
            ++run_statistics.io_errors;
            return true;
        }
        at = files_up_to_folder(walk, entries, at, files);
        // What was expected ahead stays expected: this stretch's files, or
        // those of the next sub-folder, listed ahead with nothing between.
        const bool expected_already = (first_stretch && listing.announced) ||
                                      (files.empty() && walk.ahead.ready);
        if (!expected_already) {
            expect_files_of(walk, files);
        }
        if (first_stretch && lists_sibling_ahead) {
            list_ahead(walk, *next_sibling);
        }
        first_stretch = false;
        for (const ListingRecord* file : files) {
            walked_one_entry();
            handle_file(walk, *file);
        }
        if (at < entries.size()) {
            walked_one_entry();
            handle_folder(walk, entries[at], next_sub_folder(entries, at));
            ++at;
        }
    }
    return true;
}

}  // namespace

void walk_folder(const char* folder, const char* mask) {
    clear_identities(visited.folders);
    clear_identities(visited.files);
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
        Listing listing;
        walk_listed_folder(walk, listing, nullptr);
        forget_expected_files();
        drop_listed_ahead(walk);
        settle_rewritten_files();
        close_folder(walk.levels.front().folder);
    }
    clear_identities(visited.folders);
    clear_identities(visited.files);
}
