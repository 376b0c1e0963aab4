#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "batch/run.h"
#include "recording_rewriter.h"
#include "tests/temp_tree.h"

namespace {

using Paths = std::vector<std::string>;

// The first name of each path below `folder`, each once where a run of
// them begins: a file's own name, or the sub-folder whose tree it is in.
Paths first_names_below(const std::string& folder, const Paths& paths) {
    Paths names;
    for (const std::string& path : paths) {
        const std::string below = path.substr(folder.size());
        const std::string name = below.substr(0, below.find(kPathSeparator));
        if (names.empty() || names.back() != name) {
            names.push_back(name);
        }
    }
    return names;
}

// The names in `folder` in the order the system lists them.
Paths listed_names(const std::string& folder) {
    std::vector<ListingRecord> entries;
    OpenFolder opened;
    const bool listed = open_chosen_folder(folder.c_str(), opened) && list_folder(opened, entries);
    close_folder(opened);
    EXPECT_TRUE(listed) << folder;
    Paths names;
    for (const ListingRecord& entry : entries) {
        names.push_back(entry.name);
    }
    return names;
}

// The files mask "*.txt" takes below `folder`, in the order of a walk that
// takes each entry as listed and each sub-folder's tree at its entry.
void add_walk_order(const std::string& folder, Paths& order) {
    for (const std::string& name : listed_names(folder)) {
        const std::string path = folder + name;
        if (std::filesystem::is_directory(path)) {
            if (name[0] != '.') {
                add_walk_order(path + kPathSeparator, order);
            }
        } else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0) {
            order.push_back(path);
        }
    }
}

}  // namespace

TEST(folder_walk, hands_over_matching_files_at_every_depth) {
    TempTree tree;
    tree.write("top.txt", "x");
    tree.write("top.doc", "x");
    tree.write("one/a.txt", "x");
    tree.write("one/two/b.txt", "x");
    tree.write("one/two/three/c.txt", "x");
    tree.write("one/two/three/c.tx", "x");
    tree.write("one/two/three/d.dat", "x");
    tree.folder_at("empty");
    tree.write("read-only.txt", "x");
    fs::permissions(tree.at("read-only.txt"), fs::perms::owner_read | fs::perms::group_read);

    EXPECT_EQ(walked_below(tree.folder(), "*.txt"),
              (Paths{native("one/a.txt"), native("one/two/b.txt"), native("one/two/three/c.txt"),
                     native("read-only.txt"), native("top.txt")}));
    EXPECT_EQ(run_statistics.files_by_mask, 5u);
    EXPECT_EQ(run_statistics.io_errors, 0u);
    fs::permissions(tree.at("read-only.txt"), fs::perms::owner_all);
}

TEST(folder_walk, skips_dot_folders_with_their_contents_but_not_dot_files) {
    TempTree tree;
    tree.write(".git/config.txt", "x");
    tree.write(".hidden/deep/er.txt", "x");
    tree.write("...odd/x.txt", "x");
    tree.write("kept/.dotfile.txt", "x");
    tree.write(".profile", "x");

    EXPECT_EQ(walked_below(tree.folder(), "*.*"),
              (Paths{native(".profile"), native("kept/.dotfile.txt")}));
}

TEST(folder_walk, never_tests_folders_against_the_mask) {
    TempTree tree;
    tree.write("notes.txt/inner.md", "x");
    tree.write("notes.txt/inner.txt", "x");
    tree.write("conf.d/x.d", "x");
    tree.folder_at("only.d");

    EXPECT_EQ(walked_below(tree.folder(), "*.txt"), (Paths{native("notes.txt/inner.txt")}));
    EXPECT_EQ(walked_below(tree.folder(), "*.d"), (Paths{native("conf.d/x.d")}));
}

TEST(folder_walk, walks_each_sub_folder_completely_when_its_entry_is_met) {
    TempTree tree;
    for (const char* name : {"a", "b", "c", "d", "e"}) {
        tree.write(std::string(name) + ".txt", "x");
        tree.write(std::string(name) + "/inner.txt", "x");
        tree.write(std::string(name) + "/" + name + "/deeper.txt", "x");
    }

    start_recording();
    walk_folder(tree.folder().c_str(), "*");
    EXPECT_EQ(handed_over_below(tree.folder()),
              (Paths{"a.txt", native("a/a/deeper.txt"), native("a/inner.txt"),
                     "b.txt", native("b/b/deeper.txt"), native("b/inner.txt"),
                     "c.txt", native("c/c/deeper.txt"), native("c/inner.txt"),
                     "d.txt", native("d/d/deeper.txt"), native("d/inner.txt"),
                     "e.txt", native("e/e/deeper.txt"), native("e/inner.txt")}));
    // Each sub-folder's tree in one piece, at the place its entry has in the
    // listing; the listing's order is the system's own.
    EXPECT_EQ(first_names_below(tree.folder(), handed_over), listed_names(tree.folder()));
}

// Folders of files only, side by side, with files and an empty and a dot
// folder among them (the next such folder is listed while one is read): every
// file is handed over once, in the order of the listings, each folder's
// files in one piece.
TEST(folder_walk, hands_over_side_by_side_folders_in_the_order_of_the_listings) {
    TempTree tree;
    for (int k = 0; k < 6; ++k) {
        for (int f = 0; f < 3; ++f) {
            tree.write("leaf" + std::to_string(k) + "/f" + std::to_string(f) + ".txt", "x");
        }
    }
    tree.write("top1.txt", "x");
    tree.write("top2.txt", "x");
    tree.folder_at("empty");
    tree.write(".dot/skipped.txt", "x");

    Paths expected;
    for (const std::string& name : listed_names(tree.folder())) {
        if (name.rfind("leaf", 0) == 0) {
            for (const std::string& file : listed_names(tree.folder() + name + kPathSeparator)) {
                expected.push_back(tree.folder() + name + kPathSeparator + file);
            }
        } else if (name.rfind("top", 0) == 0) {
            expected.push_back(tree.folder() + name);
        }
    }
    start_recording();
    walk_folder(tree.folder().c_str(), "*.txt");
    EXPECT_EQ(handed_over, expected);
    EXPECT_EQ(run_statistics.files_by_mask, 20u);
    EXPECT_EQ(run_statistics.io_errors, 0u);
}

// Files only at the ends of chains of folders, as in a tree sorted by
// year/month/day: the folder the walk enters after such a folder may be a
// sibling of one levels up (the way down to its files listed ahead behind
// latency). Among them a folder whose own file ends the way down, files
// the mask leaves out on the way, a dot folder and an empty one, folders of
// the same name at the same depth, and a chain longer than what is listed
// ahead at once: every file is handed over once, in the walk's order.
TEST(folder_walk, hands_over_the_files_at_the_ends_of_chains_of_folders_in_order) {
    TempTree tree;
    for (int k = 0; k < 4; ++k) {
        const std::string group = "g" + std::to_string(k) + "/";
        for (int m = 0; m < 3; ++m) {
            const std::string leaf = group + "m" + std::to_string(m) + "/d/";
            for (int f = 0; f < 4; ++f) {
                tree.write(leaf + "f" + std::to_string(f) + ".txt", "x");
            }
        }
    }
    tree.write("g1/m1/own.txt", "x");
    tree.write("g2/m0/left_out.md", "x");
    tree.write("g2/.dot/d/skipped.txt", "x");
    tree.folder_at("g3/empty/d");
    std::string deep = "long/";
    for (int level = 0; level < 12; ++level) {
        deep += "l" + std::to_string(level) + "/";
    }
    tree.write(deep + "end.txt", "x");

    Paths expected;
    add_walk_order(tree.folder(), expected);
    start_recording();
    walk_folder(tree.folder().c_str(), "*.txt");
    EXPECT_EQ(handed_over, expected);
    EXPECT_EQ(run_statistics.files_by_mask, 4u * 3u * 4u + 2u);
    EXPECT_EQ(run_statistics.io_errors, 0u);
}

TEST(folder_walk, walks_a_chosen_folder_whose_own_name_begins_with_a_dot) {
    TempTree tree;
    tree.write(".config/settings.txt", "x");
    tree.write(".config/.cache/skipped.txt", "x");

    const std::string chosen = tree.folder() + ".config" + kPathSeparator;
    start_recording();
    walk_folder(chosen.c_str(), "*.txt");
    EXPECT_EQ(handed_over_below(chosen), (Paths{"settings.txt"}));
}

// A trailing separator typed into the path gets a second one; the system
// takes the pair as one.
TEST(folder_walk, accepts_a_doubled_separator) {
    TempTree tree;
    tree.write("sub/a.txt", "x");
    const std::string chosen = tree.folder() + kPathSeparator;
    start_recording();
    walk_folder(chosen.c_str(), "*.txt");
    EXPECT_EQ(handed_over_below(chosen), (Paths{native("sub/a.txt")}));
}

TEST(folder_walk, counts_nothing_for_a_chosen_folder_it_cannot_list) {
    TempTree tree;
    tree.write("file.txt", "x");
    const std::string not_a_folder = tree.folder() + "file.txt" + kPathSeparator;
    const std::string missing = tree.folder() + "missing" + kPathSeparator;
    const std::string too_long = tree.folder() + std::string(kPathLimit, 'a') + kPathSeparator;
    for (const std::string& chosen : {not_a_folder, missing, too_long}) {
        start_recording();
        walk_folder(chosen.c_str(), "*");
        EXPECT_TRUE(handed_over.empty()) << chosen;
        EXPECT_EQ(run_statistics.files_by_mask, 0u);
        EXPECT_EQ(run_statistics.io_errors, 0u);
    }
}

// A temporary left beside a file by a run that was killed is never a file
// to edit, whatever the mask; a name that only looks alike is.
TEST(folder_walk, never_hands_over_a_temporary_of_its_own) {
    TempTree tree;
    tree.write("a.txt", "x");
    tree.write(".tessaline-0123456789ab.tmp", "x");
    tree.write(".tessaline-notes.txt", "x");
    EXPECT_EQ(walked_below(tree.folder(), "*.*"), (Paths{".tessaline-notes.txt", "a.txt"}));
    EXPECT_EQ(run_statistics.files_by_mask, 2u);
}

// The window's keep-alive is reached from inside a walk, between files; the
// walk is the same with it as without it.
TEST(folder_walk, calls_the_window_while_it_works) {
    TempTree tree;
    for (int file = 0; file < 40; ++file) tree.write("sub/f" + std::to_string(file) + ".txt", "x");
    static int calls = 0;
    while_walking = [] { ++calls; };
    const Paths walked = walked_below(tree.folder(), "*.txt");
    while_walking = nullptr;
    EXPECT_GE(calls, 1);
    EXPECT_EQ(walked.size(), 40u);
    EXPECT_EQ(run_statistics.files_by_mask, 40u);
}
