// What a user who is not root may and may not do. Run as root, each test
// drops to the user 'nobody' in a child process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/engine_test_support.h"
#include "posix_test_support.h"

namespace {

using Names = std::vector<std::string>;

TEST(file_privileges, unreadable_or_unwritable_file_is_an_io_error) {
    TempFolder folder;
    write_bytes(folder / "secret.txt", "abc");
    write_bytes(folder / "locked.txt", "abc");
    // For root's files 'nobody' has only what the other-bits give; a user's
    // own files need the owner bits taken away.
    const bool root = ::geteuid() == 0;
    ::chmod(folder.path().c_str(), 0755);
    ::chmod((folder / "secret.txt").c_str(), root ? 0600 : 0000);
    ::chmod((folder / "locked.txt").c_str(), root ? 0644 : 0000);
    const ChildRun child = run_in_child([&] {
        if (!drop_to_nobody()) {
            return false;
        }
        start_test_run("abc", "x", EditMode::Replace, true);
        rewrite_named(folder, "secret.txt");
        rewrite_named(folder, "locked.txt");
        return true;
    });
    if (!child.ran) {
        GTEST_SKIP() << "cannot drop privileges here";
    }
    expect_child_counts(child, 2, 0, 2);
    EXPECT_EQ(read_bytes(folder / "secret.txt"), "abc");
    EXPECT_EQ(read_bytes(folder / "locked.txt"), "abc");
}

// A file 'nobody' may write but cannot replace faithfully: root's file in a
// folder 'nobody' cannot create in, in a sticky folder (the rename is
// refused), or in an open folder (the replacement could not be root's).
TEST(file_privileges, file_that_cannot_be_replaced_is_written_in_place) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to make a file of another owner";
    }
    const struct {
        const char* shows;
        ::mode_t folder_mode;
    } cases[] = {
        {"closed folder", 0755},
        {"sticky folder", 01777},
        {"open folder", 0777},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.shows);
        TempFolder folder;
        ::chmod(folder.path().c_str(), each.folder_mode);
        write_bytes(folder / "shared.txt", "abc abc");
        ::chmod((folder / "shared.txt").c_str(), 0666);
        const struct stat old_status = status_of(folder / "shared.txt");
        const ChildRun child = run_in_child([&] {
            if (!drop_to_nobody()) {
                return false;
            }
            start_test_run("abc", "x", EditMode::Replace, true);
            rewrite_named(folder, "shared.txt");
            return true;
        });
        if (!child.ran) {
            GTEST_SKIP() << "cannot drop privileges here";
        }
        expect_child_counts(child, 1, 1, 0);
        EXPECT_EQ(read_bytes(folder / "shared.txt"), "x x");
        const struct stat new_status = status_of(folder / "shared.txt");
        EXPECT_TRUE(same_inode(new_status, old_status));
        EXPECT_EQ(new_status.st_uid, 0u);
        EXPECT_EQ(names_in(folder.path()), (Names{"shared.txt"}));
    }
}

// Without CAP_DAC_READ_SEARCH the unnamed replacement is named through
// /proc; 'nobody' editing its own file still gets it replaced, not written
// over.
TEST(file_privileges, own_file_of_an_ordinary_user_is_replaced_by_rename) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to hand a folder to 'nobody'";
    }
    TempFolder folder;
    write_bytes(folder / "own.txt", "abc abc");
    ASSERT_EQ(::chown(folder.path().c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown((folder / "own.txt").c_str(), 65534, 65534), 0);
    const struct stat old_status = status_of(folder / "own.txt");
    const ChildRun child = run_in_child([&] {
        if (!drop_to_nobody()) {
            return false;
        }
        start_test_run("abc", "x", EditMode::Replace, true);
        rewrite_named(folder, "own.txt");
        return true;
    });
    if (!child.ran) {
        GTEST_SKIP() << "cannot drop privileges here";
    }
    expect_child_counts(child, 1, 1, 0);
    EXPECT_EQ(read_bytes(folder / "own.txt"), "x x");
    const struct stat new_status = status_of(folder / "own.txt");
    EXPECT_FALSE(same_inode(new_status, old_status));
    EXPECT_EQ(new_status.st_uid, 65534u);
    EXPECT_EQ(names_in(folder.path()), (Names{"own.txt"}));
}

}  // namespace
