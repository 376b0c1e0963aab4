// A hostile but ordinary world: another program re-saving, deleting or
// swapping a file for a link while it is edited, a signal in the middle of a
// write, a close that reports a failed write, a folder that keeps every name,
// flags that a rename would drop. The exact moments come from the seams.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "system_seams_posix.h"
#include "tests/engine_test_support.h"
#include "tests/posix_test_support.h"

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

class hostile : public ::testing::Test {
protected:
    void TearDown() override { disarm_seams(); }
};

// Reads or sets a file's inode flags; false where the file system has none.
bool get_flags(const fs::path& path, int& flags) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool got = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return got;
}

bool set_flags(const fs::path& path, int flags) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool set = fd >= 0 && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return set;
}

TEST_F(hostile, a_file_changed_between_read_and_replace_is_left_as_it_is_now) {
    const struct {
        const char* shows;
        Race race;
        int look;  // 1: before it is opened for writing; 2: just before the rename
        bool hard_linked;
    } cases[] = {
        {"swapped for a link before the write", Race::SwapForLink, 1, false},
        {"swapped for a link before the rename", Race::SwapForLink, 2, false},
        {"re-saved before the write", Race::ResaveByRename, 1, false},
        {"re-saved before the rename", Race::ResaveByRename, 2, false},
        {"deleted before the write", Race::Delete, 1, false},
        {"deleted before the rename", Race::Delete, 2, false},
        {"hard-linked, swapped for a link", Race::SwapForLink, 1, true},
        {"hard-linked, re-saved", Race::ResaveByRename, 1, true},
        {"hard-linked, deleted", Race::Delete, 1, true},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.shows);
        TempFolder folder;
        TempFolder outside;
        write_file(folder / "file.txt", "abc");
        write_file(outside / "secret.txt", "secret");
        ::chmod((outside / "secret.txt").c_str(), 0600);
        Names names;
        if (each.race != Race::Delete) {
            names.push_back("file.txt");
        }
        if (each.hard_linked) {
            fs::create_hard_link(folder / "file.txt", folder / "other.txt");
            names.push_back("other.txt");
        }
        race_at_look(each.look, each.race, folder / "file.txt", outside / "secret.txt");
        start_test_run("abc", std::string(1000, 'x'), EditMode::Replace, true);
        rewrite_named(folder, "file.txt");
        disarm_seams();

        EXPECT_EQ(run_statistics.files_changed, 0u);
        EXPECT_EQ(run_statistics.io_errors, 1u);
        EXPECT_EQ(read_file(outside / "secret.txt"), "secret");
        switch (each.race) {
            case Race::SwapForLink: EXPECT_TRUE(fs::is_symlink(folder / "file.txt")); break;
            case Race::ResaveByRename: EXPECT_EQ(read_file(folder / "file.txt"), "theirs"); break;
            case Race::Delete: EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "file.txt"))); break;
            default: ADD_FAILURE() << "a race this test does not make";
        }
        if (each.hard_linked) {
            EXPECT_EQ(read_file(folder / "other.txt"), "abc");
        }
        EXPECT_EQ(names_in(folder.path()), names);
    }
}

// Ctrl+C, a closed terminal or a kill in the middle of a write: the file is
// whole afterwards and the process still ends by that signal. A file with
// one name is then as it was: its new content was in an unnamed temporary,
// gone with the process, and no temporary name is left beside it. A file
// written in place (several names) is finished first, unless the kill is
// forced: then it may be half written.
TEST_F(hostile, a_signal_mid_write_leaves_the_file_old_or_new_and_no_stray_name) {
    const struct {
        int signal;
        bool hard_linked;
    } cases[] = {
        {SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}, {SIGKILL, false},
        {SIGINT, true},  {SIGTERM, true},  {SIGKILL, true},
    };
    const std::string before(1 << 20, 'a');
    const std::string after(1 << 20, 'b');
    for (const auto& each : cases) {
        SCOPED_TRACE(std::string(::strsignal(each.signal)) +
                     (each.hard_linked ? ", written in place" : ", replaced by rename"));
        TempFolder folder;
        write_file(folder / "big.txt", before);
        Names names{"big.txt"};
        if (each.hard_linked) {
            fs::create_hard_link(folder / "big.txt", folder / "other.txt");
            names.push_back("other.txt");
        }
        const ChildRun child = run_in_child([&] {
            start_test_run("a", "b", EditMode::Replace, true);
            signal_during_write(4096, each.signal);
            rewrite_named(folder, "big.txt");
            return true;
        });
        EXPECT_FALSE(child.ran);
        EXPECT_EQ(child.signal, each.signal);
        if (!each.hard_linked) {
            EXPECT_TRUE(read_file(folder / "big.txt") == before) << "not the old content";
        } else if (each.signal != SIGKILL) {
            EXPECT_TRUE(read_file(folder / "big.txt") == after) << "not the new content";
        }
        EXPECT_EQ(names_in(folder.path()), names);
    }
}

volatile sig_atomic_t handled_signal = 0;

void record_signal(int signal) { handled_signal = signal; }

// A program that handles the signal itself gets it once the file is whole,
// by its own handler: holding a signal never changes what it does.
TEST_F(hostile, a_held_signal_goes_to_the_handler_in_force_once_the_file_is_whole) {
    TempFolder folder;
    write_file(folder / "big.txt", std::string(1 << 20, 'a'));
    fs::create_hard_link(folder / "big.txt", folder / "other.txt");
    const ChildRun child = run_in_child([&] {
        struct sigaction action {};
        action.sa_handler = record_signal;
        ::sigaction(SIGTERM, &action, nullptr);
        start_test_run("a", "b", EditMode::Replace, true);
        signal_during_write(4096, SIGTERM);
        rewrite_named(folder, "big.txt");
        return handled_signal == SIGTERM;
    });
    expect_child_counts(child, 1, 1, 0);
    EXPECT_TRUE(read_file(folder / "other.txt") == std::string(1 << 20, 'b'));
}

TEST_F(hostile, a_close_that_reports_a_failed_write_leaves_the_original) {
    TempFolder folder;
    write_file(folder / "file.txt", "abc");
    const struct stat old_status = status_of(folder / "file.txt");
    fail_next_write_only_close();
    start_test_run("abc", "x", EditMode::Replace, true);
    rewrite_named(folder, "file.txt");

    EXPECT_EQ(run_statistics.io_errors, 1u);
    EXPECT_EQ(run_statistics.files_changed, 0u);
    EXPECT_EQ(read_file(folder / "file.txt"), "abc");
    EXPECT_TRUE(same_inode(status_of(folder / "file.txt"), old_status));
    EXPECT_EQ(names_in(folder.path()), (Names{"file.txt"}));
}

// In a folder marked append-only a name, once made, can never be removed:
// the file is written in place and no temporary name is ever made.
TEST_F(hostile, an_append_only_folder_is_written_in_place_without_a_temporary_name) {
    TempFolder folder;
    write_file(folder / "file.txt", "abc");
    int flags = 0;
    if (!get_flags(folder.path(), flags) || !set_flags(folder.path(), flags | FS_APPEND_FL)) {
        GTEST_SKIP() << "cannot mark a folder append-only here (needs root on ext4 or tmpfs)";
    }
    const struct stat old_status = status_of(folder / "file.txt");
    start_test_run("abc", "x", EditMode::Replace, true);
    rewrite_named(folder, "file.txt");
    const Names names = names_in(folder.path());
    set_flags(folder.path(), flags);

    EXPECT_EQ(run_statistics.files_changed, 1u);
    EXPECT_EQ(read_file(folder / "file.txt"), "x");
    EXPECT_TRUE(same_inode(status_of(folder / "file.txt"), old_status));
    EXPECT_EQ(names, (Names{"file.txt"}));
}

TEST_F(hostile, the_replacement_keeps_the_inode_flags_a_user_set) {
    TempFolder folder;
    write_file(folder / "file.txt", "abc");
    constexpr int kUserFlags = FS_NOATIME_FL | FS_NODUMP_FL;  // chattr +A +d
    int flags = 0;
    if (!get_flags(folder / "file.txt", flags) ||
        !set_flags(folder / "file.txt", flags | kUserFlags)) {
        GTEST_SKIP() << "no inode flags on this file system";
    }
    const struct stat old_status = status_of(folder / "file.txt");
    start_test_run("abc", "x", EditMode::Replace, true);
    rewrite_named(folder, "file.txt");

    EXPECT_EQ(run_statistics.files_changed, 1u);
    EXPECT_FALSE(same_inode(status_of(folder / "file.txt"), old_status));
    int carried = 0;
    ASSERT_TRUE(get_flags(folder / "file.txt", carried));
    EXPECT_EQ(carried & kUserFlags, kUserFlags);
}

}  // namespace
