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
    const std::vector<ListingRecord>* entries = nullptr;  // its listing, once read
    std::size_t at = 0;  // the entry of `entries` being walked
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
// Behind latency the next folder the walk enters may be a sibling of a
// folder further up, and folders holding only one sub-folder lead down to
// the next files: each folder on that way is listed ahead too, in order.
struct ListedAhead {
    bool ready = false;
    std::string name;  // as listed in the parent
    std::size_t depth = 0;  // the level it takes in the walk
    OpenFolder folder;
    Listing listing;
};

struct WalkContext {
    std::vector<Level> levels;
    const char* mask;
    std::size_t most_open = 32;  // levels open at once, the one listed included
    std::size_t open = 0;
    std::vector<ListedAhead> ahead;  // in the order the walk enters them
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

bool walk_listed_folder(WalkContext& walk, Listing& listing);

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
    for (ListedAhead& ahead : walk.ahead) {
        close_folder(ahead.folder);
    }
    walk.ahead.clear();
}

bool is_listed_ahead(const WalkContext& walk) { return !walk.ahead.empty(); }

// Folders listed ahead are kept open beside the walk's levels, within the
// walk's share of descriptors; on the way down a few at most.
constexpr std::size_t kMostListedAhead = 8;

bool may_list_one_more_ahead(const WalkContext& walk) {
    return walk.ahead.empty() || (walk.ahead.size() < kMostListedAhead &&
                                  walk.open + walk.ahead.size() + 1 < walk.most_open);
}

// Where the walk goes once the folder being walked is done, if a sub-folder
// comes next with no file between: the level whose entry it is, and the
// entry. Only the parent's next entry, unless `far`.
const ListingRecord* next_folder_entered(const WalkContext& walk, bool far, std::size_t& parent) {
    for (std::size_t depth = walk.levels.size() - 1; depth-- > 0;) {
        const Level& level = walk.levels[depth];
        if (level.entries == nullptr) {
            return nullptr;
        }
        if (level.at + 1 < level.entries->size()) {
            parent = depth;
            return next_sub_folder(*level.entries, level.at);
        }
        if (!far) {
            return nullptr;
        }
    }
    return nullptr;
}

// The sub-folder a folder listed ahead leads to when no file of it takes
// part before that sub-folder.
const ListingRecord* only_way_down(const WalkContext& walk, const Listing& listing) {
    std::vector<const ListingRecord*> files;
    const std::size_t at = files_up_to_folder(walk, listing.entries, 0, files);
    if (!files.empty() || at >= listing.entries.size() || listing.entries[at].name[0] == '.') {
        return nullptr;
    }
    return &listing.entries[at];
}

// Opens and lists `entry` of `parent`, to take level `depth` of the walk.
// Anything that fails is left to its turn, which opens it again and counts
// the failure.
bool list_one_ahead(WalkContext& walk, const OpenFolder& parent, const ListingRecord& entry,
                    std::size_t depth) {
    ListedAhead ahead;
    if (!is_open(parent) || !fits(parent.path.size() + entry.name.size() + 1) ||
        !open_sub_folder(parent, name_to_open(entry).c_str(), ahead.folder)) {
        return false;
    }
    if (!list_folder(ahead.folder, ahead.listing.entries)) {
        close_folder(ahead.folder);
        return false;
    }
    ahead.ready = true;
    ahead.name = entry.name;
    ahead.depth = depth;
    ahead.listing.read = true;
    ahead.listing.announced = true;
    walk.ahead.push_back(std::move(ahead));
    return true;
}

// Opens and lists the next folder the walk enters after the one being
// walked, and expects its first files after this folder's. Behind latency
// that folder may be a sibling of one further up, and the way down from it
// through folders without files of their own is listed ahead as well.
void list_ahead(WalkContext& walk) {
    drop_listed_ahead(walk);
    const bool far = lists_far_ahead();
    std::size_t parent = 0;
    const ListingRecord* entry = next_folder_entered(walk, far, parent);
    if (entry == nullptr || !list_one_ahead(walk, walk.levels[parent].folder, *entry, parent + 1)) {
        return;
    }
    while (far && may_list_one_more_ahead(walk)) {
        const ListedAhead& last = walk.ahead.back();
        const ListingRecord* down = only_way_down(walk, last.listing);
        if (down == nullptr || !list_one_ahead(walk, last.folder, *down, last.depth + 1)) {
            break;
        }
    }
    const ListedAhead& last = walk.ahead.back();
    std::vector<const ListingRecord*> files;
    files_up_to_folder(walk, last.listing.entries, 0, files);
    expect_more_files(last.folder, names_that_fit(last.folder, files));
}

// The sub-folder `entry` as listed ahead, if it was.
// Anything else listed ahead is of no use once the walk has gone elsewhere.
bool take_listed_ahead(WalkContext& walk, const ListingRecord& entry, std::size_t depth,
                       OpenFolder& folder, Listing& listing) {
    if (!is_listed_ahead(walk)) {
        return false;
    }
    ListedAhead& ahead = walk.ahead.front();
    if (!ahead.ready || ahead.name != entry.name || ahead.depth != depth) {
        drop_listed_ahead(walk);
        return false;
    }
    folder = ahead.folder;
    listing = std::move(ahead.listing);
    walk.ahead.erase(walk.ahead.begin());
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
void handle_folder(WalkContext& walk, const ListingRecord& entry) {
    if (entry.name[0] == '.') {
        return;
    }
    const std::size_t depth = walk.levels.size() - 1;
    OpenFolder sub;
    Listing listing;
    if (!take_listed_ahead(walk, entry, depth + 1, sub, listing) &&
        (!fits(walk.levels[depth].folder.path.size() + entry.name.size() + 1) ||
         !open_sub_folder(walk.levels[depth].folder, name_to_open(entry).c_str(), sub))) {
        ++run_statistics.io_errors;
        return;
    }
    if (!first_meeting(visited.folders, sub.identity)) {
        if (listing.announced) {
            expect_files(walk.levels[depth].folder, {});  // nothing expected in it is opened
            drop_listed_ahead(walk);  // nor is anything below it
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
    if (!walk_listed_folder(walk, listing)) {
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
// tree is walked; a folder without sub-folders has the next folder the walk
// enters listed ahead instead.
bool walk_listed_folder(WalkContext& walk, Listing& listing) {
    if (!listing.read && !list_folder(walk.levels.back().folder, listing.entries)) {
        return false;
    }
    const std::vector<ListingRecord>& entries = listing.entries;
    walk.levels.back().entries = &entries;
    const bool lists_next_ahead = !has_sub_folders(entries);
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
                                      (files.empty() && is_listed_ahead(walk));
        if (!expected_already) {
            expect_files_of(walk, files);
        }
        if (first_stretch && lists_next_ahead) {
            list_ahead(walk);
        }
        first_stretch = false;
        for (const ListingRecord* file : files) {
            walked_one_entry();
            handle_file(walk, *file);
        }
        if (at < entries.size()) {
            walked_one_entry();
            walk.levels.back().at = at;
            handle_folder(walk, entries[at]);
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
        walk_listed_folder(walk, listing);
        forget_expected_files();
        drop_listed_ahead(walk);
        settle_rewritten_files();
        close_folder(walk.levels.front().folder);
    }
    clear_identities(visited.folders);
    clear_identities(visited.files);
}
