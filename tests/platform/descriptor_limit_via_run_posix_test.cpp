// A small limit on open descriptors (ulimit -n 20) must cost reopening
// folders by name and smaller batches of replacements, never a file left
// out: a branch 35 levels deep with 6,000 files is edited whole, and so is
// a tree of chains of folders with files only at their ends, whose next
// folders a walk behind latency lists ahead.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <string>

#include "batch/run.h"
#include "tests/engine_test_support.h"
#include "tests/posix_test_support.h"

namespace {

constexpr int kLevels = 35;
constexpr int kFiles = 6000;

// kFiles files spread over the levels of one branch, the rest at the top.
std::string make_branch(const TempFolder& root) {
    std::filesystem::path folder = root.path();
    const int per_level = kFiles / kLevels;
    int made = 0;
    for (int level = 0; level < kLevels; ++level) {
        folder /= "level" + std::to_string(level);
        for (int file = 0; file < per_level; ++file, ++made) {
            write_file(folder / ("file" + std::to_string(file) + ".txt"), "one abc two\n");
        }
    }
    for (; made < kFiles; ++made) {
        write_file(root / ("top" + std::to_string(made) + ".txt"), "one abc two\n");
    }
    return root.folder();
}

constexpr int kChains = 40;
constexpr int kFilesPerChain = 30;

// kChains groups of three chains three folders deep, files at their ends.
std::string make_chains(const TempFolder& root) {
    for (int group = 0; group < kChains; ++group) {
        for (int chain = 0; chain < 3; ++chain) {
            const auto end = root / ("g" + std::to_string(group)) / ("c" + std::to_string(chain)) / "d";
            for (int file = 0; file < kFilesPerChain / 3; ++file) {
                write_file(end / ("file" + std::to_string(file) + ".txt"), "one abc two\n");
            }
        }
    }
    return root.folder();
}

void edit_whole_tree_within_twenty(const std::string& folder, std::uint32_t files) {
    const ChildRun child = run_in_child([&] {
        const rlimit limit{20, 20};
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
            return false;
        }
        start_test_run("abc", "xyz", EditMode::Replace, true);
        walk_folder(folder.c_str(), "*.txt");
        return true;
    });
    expect_child_counts(child, files, files, 0);
}

TEST(descriptor_limit, a_limit_of_twenty_descriptors_edits_a_tree_of_chains_whole) {
    TempFolder root;
    edit_whole_tree_within_twenty(make_chains(root), kChains * kFilesPerChain);
    EXPECT_EQ(read_file(root / "g7" / "c2" / "d" / "file9.txt"), "one xyz two\n");
}

TEST(descriptor_limit, a_limit_of_twenty_descriptors_edits_the_whole_tree) {
    TempFolder root;
    const std::string folder = make_branch(root);
    edit_whole_tree_within_twenty(folder, kFiles);
    const auto deepest = root.path() / "level0" / "level1" / "level2";
    EXPECT_EQ(read_file(deepest / "file0.txt"), "one xyz two\n");
}

}  // namespace
