// What a user who is not root may and may not do. Run as root, each test
// drops to the user 'nobody' in a child process.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "tests/engine_test_support.h"
#include "tests/posix_test_support.h"

namespace {

using Names = std::vector<std::string>;

// Replaces "abc" by "x" in each named file, in a child run as 'nobody'.
ChildRun rewrite_as_nobody(const TempFolder& folder, std::initializer_list<const char*> names) {
    return run_in_child([&] {
        if (!drop_to_nobody()) {
            return false;
        }
        start_test_run("abc", "x", EditMode::Replace, true);
        for (const char* name : names) {
            rewrite_named(folder, name);
        }
        return true;
    });
}

TEST(file_privileges, unreadable_or_unwritable_file_is_an_io_error) {
    TempFolder folder;
    write_file(folder / "secret.txt", "abc");
    write_file(folder / "locked.txt", "abc");
    // For root's files 'nobody' has only what the other-bits give; a user's
    // own files need the owner bits taken away.
    const bool root = ::geteuid() == 0;
    ::chmod(folder.path().c_str(), 0755);
    ::chmod((folder / "secret.txt").c_str(), root ? 0600 : 0000);
    ::chmod((folder / "locked.txt").c_str(), root ? 0644 : 0000);
    const ChildRun child = rewrite_as_nobody(folder, {"secret.txt", "locked.txt"});
    if (!child.ran) {
        GTEST_SKIP() << "cannot drop privileges here";
    }
    expect_child_counts(child, 2, 0, 2);
    EXPECT_EQ(read_file(folder / "secret.txt"), "abc");
    EXPECT_EQ(read_file(folder / "locked.txt"), "abc");
}

// Root's file that 'nobody' may write but cannot replace faithfully, in a
// folder 'nobody' cannot create in, in a sticky folder (the rename is
// refused), or in an open folder (the replacement could not be root's), is
// written in place. Its own file in its own folder is replaced: without
// CAP_DAC_READ_SEARCH the unnamed replacement is named through /proc.
TEST(file_privileges, an_ordinary_user_replaces_only_what_it_can_replace_faithfully) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to make a file of another owner";
    }
    constexpr uid_t root = 0, nobody = 65534;
    const struct {
        const char* shows;
        ::mode_t folder_mode;
        uid_t owner;  // of the folder and the file
        bool replaced;
    } cases[] = {
        {"root's file, closed folder", 0755, root, false},
        {"root's file, sticky folder", 01777, root, false},
        {"root's file, open folder", 0777, root, false},
        {"own file in own folder", 0755, nobody, true},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.shows);
        TempFolder folder;
        const auto file = folder / "shared.txt";
        write_file(file, "abc abc");
        ::chmod(folder.path().c_str(), each.folder_mode);
        ::chmod(file.c_str(), 0666);
        ASSERT_EQ(::chown(folder.path().c_str(), each.owner, each.owner), 0);
        ASSERT_EQ(::chown(file.c_str(), each.owner, each.owner), 0);
        const struct stat old_status = status_of(file);
        const ChildRun child = rewrite_as_nobody(folder, {"shared.txt"});
        if (!child.ran) {
            GTEST_SKIP() << "cannot drop privileges here";
        }
        expect_child_counts(child, 1, 1, 0);
        EXPECT_EQ(read_file(file), "x x");
        const struct stat new_status = status_of(file);
        EXPECT_EQ(same_inode(new_status, old_status), !each.replaced);
        EXPECT_EQ(new_status.st_uid, each.owner);
        EXPECT_EQ(names_in(folder.path()), (Names{"shared.txt"}));
    }
}

// A content large enough that writing the temporary gives its block's pages
// back: when that replacement cannot be root's, the file is written in place
// from what the temporary holds, not from the block, which then reads as
// zeros.
TEST(file_privileges, a_large_replacement_that_cannot_be_made_faithful_is_written_in_place_whole) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to make a file of another owner";
    }
    TempFolder folder;
    const auto file = folder / "shared.txt";
    const std::string filler(std::size_t{80} << 20, '.');
    write_file(file, "abc" + filler + "abc");
    ::chmod(folder.path().c_str(), 0777);
    ::chmod(file.c_str(), 0666);
    const struct stat old_status = status_of(file);
    const ChildRun child = rewrite_as_nobody(folder, {"shared.txt"});
    if (!child.ran) {
        GTEST_SKIP() << "cannot drop privileges here";
    }
    expect_child_counts(child, 1, 1, 0);
    EXPECT_TRUE(read_file(file) == "x" + filler + "x");
    EXPECT_TRUE(same_inode(status_of(file), old_status));
    EXPECT_EQ(names_in(folder.path()), (Names{"shared.txt"}));
}

}  // namespace
