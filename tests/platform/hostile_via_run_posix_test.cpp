// The hostile world of hostile_via_rewrite_posix_test.cpp met by whole runs,
// where the walk's next files are opened, looked at and read ahead of their
// turn (on the ring or the plain way, as TESSALINE_TEST_RING forces it):
// another program saves, deletes, grows or shrinks a file, or puts a link,
// a folder or a FIFO in its place, after it was opened ahead and before its
// turn, or after it was read and before its rename. The moment is the
// first look before a write (system_seams_posix.h); every file changes, so
// the others are all still ahead of their turn then. On the ring, what is
// in flight is let finish first, so the file raced was already opened,
// looked at and read: the case where what is in hand is out of date.
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/run.h"
#include "platform/linux/ring_linux.h"
#include "platform/linux/ring_read_ahead_linux.h"
#include "system_seams_posix.h"
#include "tests/batch/form.h"
#include "tests/ring_use_from_environment.h"
#include "tests/temp_tree.h"

namespace {

const std::vector<std::string> kNames = {"f0.txt", "f1.txt", "f2.txt", "f3.txt"};

void let_the_ring_finish() {
    if (ring_running()) {
        ring_drain();
    }
}

class hostile_run : public ::testing::Test {
protected:
    TempTree tree;
    TempFolder outside;

    void SetUp() override {
        for (const std::string& name : kNames) {
            tree.write(name, "the abc");
        }
        write_file(outside / "secret.txt", "the secret");
    }
    void TearDown() override { disarm_seams(); }

    // Runs with `race` armed; gives the report and the raced file's name.
    std::string run_with(Race race, bool to_the_looked_file, std::string& raced) {
        race_at_first_look(race, to_the_looked_file, tree.root, kNames, outside / "secret.txt");
        before_first_look_race(let_the_ring_finish);
        const std::string report = run(Form{tree.root.string(), "*.txt", "the", "X"}).text;
        raced = raced_path().filename().string();
        const bool was_open = raced_file_was_open();
        disarm_seams();
        if (!to_the_looked_file && ring_chosen_is("on")) {
            EXPECT_TRUE(was_open) << "the race came before the file was opened ahead";
        }
        return report;
    }

    // The files the race left alone are edited.
    void expect_others_edited(const std::string& raced) {
        for (const std::string& name : kNames) {
            if (name != raced) {
                EXPECT_EQ(tree.read(name), "X abc") << name;
            }
        }
    }
};

constexpr const char* kAllChanged = "Files by mask:4\nFiles changed:4\nErors I/O:0";
constexpr const char* kOneRefused = "Files by mask:4\nFiles changed:3\nErors I/O:1";

// Whatever was read ahead, a file is taken as it is at its turn: saved anew
// or written in place, it is edited as it is now; gone, it is not made
// again from what was read ahead; a folder or FIFO in its place is never
// read (nor waited on).
TEST_F(hostile_run, a_file_changed_before_its_turn_is_taken_as_it_is_then) {
    const struct {
        const char* shows;
        Race race;
        const char* report;
        const char* after;  // the raced file's content; nullptr: not a file
    } cases[] = {
        {"saved anew by another program", Race::ResaveByRename, kAllChanged, "Xirs"},
        {"grown in place", Race::GrowInPlace, kAllChanged, "X abc X end"},
        {"shrunk in place", Race::ShrinkInPlace, kAllChanged, "X"},
        {"deleted", Race::Delete, kOneRefused, nullptr},
        {"replaced by a folder", Race::ReplaceByFolder, kOneRefused, nullptr},
        {"replaced by a FIFO", Race::ReplaceByFifo, kOneRefused, nullptr},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.shows);
        std::string raced;
        EXPECT_EQ(run_with(each.race, false, raced), each.report);
        ASSERT_FALSE(raced.empty());
        expect_others_edited(raced);
        const fs::path at = tree.at(raced);
        switch (each.race) {
            case Race::Delete: EXPECT_FALSE(fs::exists(fs::symlink_status(at))); break;
            case Race::ReplaceByFolder: EXPECT_TRUE(fs::is_empty(at)); break;
            case Race::ReplaceByFifo: EXPECT_TRUE(fs::is_fifo(at)); break;
            default: EXPECT_EQ(tree.read(raced), each.after);
        }
        fs::remove(at);
        for (const std::string& name : kNames) {
            tree.write(name, "the abc");
        }
    }
}

// A link put in a file's place after it was opened ahead is judged by the
// owner rule at the file's turn, as a link met by the walk is: the user's
// own is followed to its target, a stranger's is refused and its target
// left alone.
TEST_F(hostile_run, a_link_planted_before_its_turn_is_judged_by_the_owner_rule) {
    std::string raced;
    EXPECT_EQ(run_with(Race::SwapForLink, false, raced), kAllChanged);
    expect_others_edited(raced);
    EXPECT_TRUE(fs::is_symlink(tree.at(raced)));
    EXPECT_EQ(read_file(outside / "secret.txt"), "X secret");

    if (::geteuid() != 0) {
        GTEST_SKIP() << "a stranger's link needs root to be made";
    }
    write_file(outside / "secret.txt", "the secret");
    for (const std::string& name : kNames) {
        fs::remove(tree.at(name));
        tree.write(name, "the abc");
    }
    EXPECT_EQ(run_with(Race::SwapForStrangersLink, false, raced), kOneRefused);
    expect_others_edited(raced);
    EXPECT_TRUE(fs::is_symlink(tree.at(raced)));
    EXPECT_EQ(read_file(outside / "secret.txt"), "the secret");
}

// Read (on the ring, perhaps) and searched, a file that another program
// then grows or shrinks in place is left as that program made it: the last
// look before the rename sees it is not the file that was read.
TEST_F(hostile_run, a_file_changed_between_its_read_and_its_rename_is_left_as_it_is_now) {
    const struct {
        const char* shows;
        Race race;
        const char* after;
    } cases[] = {
        {"grown in place", Race::GrowInPlace, "the abc the end"},
        {"shrunk in place", Race::ShrinkInPlace, "the"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.shows);
        std::string raced;
        EXPECT_EQ(run_with(each.race, true, raced), kOneRefused);
        ASSERT_FALSE(raced.empty());
        EXPECT_EQ(tree.read(raced), each.after);
        expect_others_edited(raced);
        EXPECT_EQ(names_in(tree.root), kNames);  // no temporary left beside them
        for (const std::string& name : kNames) {
            tree.write(name, "the abc");
        }
    }
}

}  // namespace
