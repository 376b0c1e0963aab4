// Whole runs through the real rewriter over trees only POSIX file systems
// build: every file edited at most once, whatever names lead to it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "batch/run.h"
#include "form.h"
#include "temp_tree.h"

namespace {

class run_posix : public ::testing::Test {
protected:
    TempTree tree;
    void TearDown() override { release_run_settings(); }

    // Insert modes show a second edit of the same file at once.
    std::string insert_before(const char* mask) {
        Form form{tree.root.string(), mask, "abc", "["};
        form.replace_selected = false;
        form.insert_before_selected = true;
        return run(form).text;
    }
};

}  // namespace

TEST_F(run_posix, edits_each_file_once_whatever_names_lead_to_it) {
    tree.write("file.txt", "abc");
    fs::create_hard_link(tree.at("file.txt"), tree.at("hard.txt"));
    tree.write("sub/target.txt", "abc");
    // Whichever the listing gives first, the file is replaced by a new one
    // before the other name is met.
    fs::create_symlink("sub/target.txt", tree.at("soft.txt"));
    fs::create_symlink("sub", tree.at("again"));
    fs::create_symlink("..", tree.at("sub/up"));

    EXPECT_EQ(insert_before("*.txt"), "Files by mask:2\nFiles changed:2\nErors I/O:0");
    EXPECT_EQ(tree.read("file.txt"), "[abc");
    EXPECT_EQ(tree.read("hard.txt"), "[abc");
    EXPECT_EQ(tree.read("sub/target.txt"), "[abc");
    EXPECT_TRUE(fs::is_symlink(tree.at("soft.txt")));
}

// The run renames new files into the folder it is listing; none of them may
// come back as an entry to edit.
TEST_F(run_posix, edits_every_file_of_a_busy_folder_once) {
    for (int k = 0; k < 300; ++k) {
        tree.write("f" + std::to_string(k) + ".txt", "abc");
    }
    EXPECT_EQ(insert_before("*.txt"), "Files by mask:300\nFiles changed:300\nErors I/O:0");
    for (int k = 0; k < 300; ++k) {
        ASSERT_EQ(tree.read("f" + std::to_string(k) + ".txt"), "[abc") << k;
    }
}

TEST_F(run_posix, counts_a_link_that_leads_nowhere_as_an_io_error) {
    tree.write("real.txt", "abc");
    fs::create_symlink("missing.txt", tree.at("dangling.txt"));
    EXPECT_EQ(insert_before("*.txt"), "Files by mask:2\nFiles changed:1\nErors I/O:1");
    EXPECT_EQ(tree.read("real.txt"), "[abc");
}

TEST_F(run_posix, neither_counts_nor_opens_a_fifo) {
    tree.write("real.txt", "abc");
    ASSERT_EQ(::mkfifo(tree.at("pipe.txt").c_str(), 0644), 0);
    EXPECT_EQ(insert_before("*.txt"), "Files by mask:1\nFiles changed:1\nErors I/O:0");
}
