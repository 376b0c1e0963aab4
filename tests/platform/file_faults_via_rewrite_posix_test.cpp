/*
 * Runs rewrites on files that are awkward to read, write or replace, then checks both the counters
 * in run_statistics and what is left on disk. A test builds a temporary folder, calls
 * start_test_run with the pattern and its replacement, and then rewrite_named, whose returned
 * identity some tests compare with the file's status. Tests that lower a process limit do so in a
 * child, so the limit cannot reach the tests after them, and get their counts through
 * expect_child_counts. Listing the folder at the end catches a temporary left behind.
 */
#include <fcntl.h>
#include <sys/xattr.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "tests/engine_test_support.h"
#include "tests/posix_test_support.h"

namespace {

using Names = std::vector<std::string>;

// The counts are exact totals for one file, so a test that handles several files has to call
// start_test_run again before each one.
void expect_only_an_io_error() {
    EXPECT_EQ(run_statistics.files_by_mask, 1u);
    EXPECT_EQ(run_statistics.files_changed, 0u);
    EXPECT_EQ(run_statistics.io_errors, 1u);
}

TEST(file_faults, fifo_and_device_are_never_read) {
    TempFolder folder;
    // Nothing opens the other end of the pipe, so an ordinary blocking open for reading would hang
    // the test instead of failing it.
    ASSERT_EQ(::mkfifo((folder / "pipe.txt").c_str(), 0644), 0);
    // /dev/zero never ends: reading it would never return.
    std::filesystem::create_symlink("/dev/zero", folder / "zero.txt");
    for (const char* name : {"pipe.txt", "zero.txt"}) {
        SCOPED_TRACE(name);
        start_test_run("a", "b", EditMode::Replace, true);
        EXPECT_FALSE(rewrite_named(folder, name).known);
        expect_only_an_io_error();
    }
}

TEST(file_faults, file_of_four_gibibytes_is_refused_untouched) {
    TempFolder folder;
    write_file(folder / "huge.bin", "abc");
    // 2^32 is the first size that 32 bits cannot hold; cut to 32 bits it would read as 0. The
    // "abc" at the start stays, so there is a match to change if the file were taken after all.
    std::filesystem::resize_file(folder / "huge.bin", std::uint64_t{1} << 32);  // sparse
    start_test_run("abc", "x", EditMode::Replace, true);
    rewrite_named(folder, "huge.bin");
    expect_only_an_io_error();
    EXPECT_EQ(std::filesystem::file_size(folder / "huge.bin"), std::uint64_t{1} << 32);
}

TEST(file_faults, file_without_write_bit_is_untouched_even_for_root) {
    TempFolder folder;
    write_file(folder / "found.txt", "abc");
    write_file(folder / "clean.txt", "xyz");
    ::chmod((folder / "found.txt").c_str(), 0444);
    ::chmod((folder / "clean.txt").c_str(), 0444);

    start_test_run("abc", "x", EditMode::Replace, true);
    rewrite_named(folder, "found.txt");
    // Root passes the kernel's write check whatever the mode bits say, so this error can only come
    // if the mode itself is looked at.
    expect_only_an_io_error();
    EXPECT_EQ(read_file(folder / "found.txt"), "abc");

    // The same mode gives no error here: "xyz" holds no match, so nothing has to be written.
    start_test_run("abc", "x", EditMode::Replace, true);
    rewrite_named(folder, "clean.txt");
    EXPECT_EQ(run_statistics.files_by_mask, 1u);
    EXPECT_EQ(run_statistics.io_errors, 0u);
    EXPECT_EQ(names_in(folder.path()), (Names{"clean.txt", "found.txt"}));
}

// A write cut short by the file size limit: the original must survive both
// when a replacement is written beside it and when it is written in place,
// and the limit's signal must not end the run with the replacement left over.
TEST(file_faults, failed_write_leaves_file_as_it_was) {
    const std::string before(1000, 'a');
    for (const bool hard_linked : {false, true})
    for (const bool caller_ignores_signal : {true, false}) {
        SCOPED_TRACE(hard_linked ? "hard-linked, written in place" : "replaced by rename");
        SCOPED_TRACE(caller_ignores_signal ? "SIGXFSZ ignored" : "SIGXFSZ default");
        TempFolder folder;
        write_file(folder / "big.txt", before);
        // Compared as a vector, so the order counts: big.txt comes before other.txt.
        Names expected_names{"big.txt"};
        if (hard_linked) {
            std::filesystem::create_hard_link(folder / "big.txt", folder / "other.txt");
            expected_names.push_back("other.txt");
        }
        const struct stat old_status = status_of(folder / "big.txt");
        // The child keeps the signal setting and the lowered limit to itself; an ordinary user
        // could not raise the hard limit again.
        const ChildRun child = run_in_child([&] {
            ::signal(SIGXFSZ, caller_ignores_signal ? SIG_IGN : SIG_DFL);
            // Each of the 1000 bytes becomes four, so the result needs 4000 bytes and is stopped
            // at 2000, while the original 1000 still fit under the limit.
            const rlimit limit{2000, 2000};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            start_test_run("a", "aaaa", EditMode::Replace, true);
            rewrite_named(folder, "big.txt");
            // Reached only if the signal did not kill the child, which is what SIGXFSZ does by
            // default.
            return true;
        });
        expect_child_counts(child, 1, 0, 1);
        EXPECT_EQ(read_file(folder / "big.txt"), before);
        // Holds in both cases: written in place the inode never changes, and a failed replacement
        // must not have been renamed over the name.
        EXPECT_TRUE(same_inode(status_of(folder / "big.txt"), old_status));
        EXPECT_EQ(names_in(folder.path()), expected_names);
    }
}

TEST(file_faults, symlinked_file_is_edited_at_its_target_and_stays_a_link) {
    TempFolder folder;
    std::filesystem::create_directory(folder / "sub");
    write_file(folder / "sub" / "target.txt", "one abc");
    // A relative target is resolved from the link's own folder, so the text must come back
    // unchanged below.
    std::filesystem::create_symlink("sub/target.txt", folder / "link.txt");
    start_test_run("abc", "x", EditMode::Replace, true);
    const FileIdentity identity = rewrite_named(folder, "link.txt");

    EXPECT_EQ(run_statistics.files_changed, 1u);
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.txt"));
    EXPECT_EQ(std::filesystem::read_symlink(folder / "link.txt"), "sub/target.txt");
    EXPECT_EQ(read_file(folder / "sub" / "target.txt"), "one x");
    // The identity is that of the target as it stands after the edit, not of the link.
    EXPECT_TRUE(identity_is(identity, status_of(folder / "sub" / "target.txt")));
    EXPECT_EQ(names_in(folder.path()), (Names{"link.txt", "sub"}));
    EXPECT_EQ(names_in(folder / "sub"), (Names{"target.txt"}));
}

TEST(file_faults, hard_linked_file_stays_one_file) {
    TempFolder folder;
    write_file(folder / "a.txt", "abc abc");
    std::filesystem::create_hard_link(folder / "a.txt", folder / "b.txt");
    const struct stat old_status = status_of(folder / "a.txt");
    start_test_run("abc", "longer", EditMode::Replace, true);
    const FileIdentity identity = rewrite_named(folder, "a.txt");

    EXPECT_EQ(run_statistics.files_changed, 1u);
    // Read through the other name: a rename over a.txt would have left b.txt with the old "abc
    // abc".
    EXPECT_EQ(read_file(folder / "b.txt"), "longer longer");
    EXPECT_TRUE(same_inode(status_of(folder / "b.txt"), old_status));
    EXPECT_EQ(status_of(folder / "a.txt").st_nlink, 2u);
    EXPECT_TRUE(identity_is(identity, old_status));
    EXPECT_EQ(names_in(folder.path()), (Names{"a.txt", "b.txt"}));

    // Shrinking in place cuts the file to its new length.
    start_test_run("longer", "x", EditMode::Replace, true);
    rewrite_named(folder, "b.txt");
    // Without the cut, writing 3 bytes over the old 13 would leave "x xger longer".
    EXPECT_EQ(read_file(folder / "a.txt"), "x x");
}

TEST(file_faults, replacement_keeps_mode_owner_and_attributes) {
    TempFolder folder;
    const auto file = folder / "kept.txt";
    write_file(file, "abc");
    ::chmod(file.c_str(), 0640);
    const bool root = ::geteuid() == 0;
    if (root) {
        // Gives the file an owner other than the one a file newly created by root would get, so
        // keeping the owner takes a deliberate step.
        ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    }
    if (::setxattr(file.c_str(), "user.tessaline", "kept", 4, 0) != 0) {
        GTEST_SKIP() << "no user extended attributes on this file system";
    }
    // Taken after the owner is changed, because the replacement is compared with these ids.
    const struct stat old_status = status_of(file);
    start_test_run("abc", "x", EditMode::Replace, true);
    const FileIdentity identity = rewrite_named(folder, "kept.txt");

    const struct stat new_status = status_of(file);
    EXPECT_EQ(read_file(file), "x");
    EXPECT_FALSE(same_inode(new_status, old_status));  // replaced, not written over
    EXPECT_TRUE(identity_is(identity, new_status));
    EXPECT_EQ(new_status.st_mode & 07777, 0640u);
    EXPECT_EQ(new_status.st_uid, old_status.st_uid);
    EXPECT_EQ(new_status.st_gid, old_status.st_gid);
    // The attribute is stored as 4 bytes without a terminator; the zeros in the buffer end the
    // string for the comparison below.
    char value[16] = {};
    EXPECT_EQ(::getxattr(file.c_str(), "user.tessaline", value, sizeof value), 4);
    EXPECT_STREQ(value, "kept");
    EXPECT_EQ(names_in(folder.path()), (Names{"kept.txt"}));
}

// The kernel's form of a POSIX ACL: a version, then (tag, permissions, id).
std::string acl_bytes(const std::vector<std::array<std::uint32_t, 3>>& entries) {
    std::string bytes;
    // Appends the low bytes of value, lowest first: 65534 in 4 bytes becomes FE FF 00 00.
    auto put = [&](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) {
            bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
        }
    };
    put(2, 4);
    // Each entry takes 2 + 2 + 4 bytes, so five entries after the 4-byte version make 44 bytes.
    for (const auto& [tag, permissions, id] : entries) {
        put(tag, 2);
        put(permissions, 2);
        put(id, 4);
    }
    return bytes;
}

std::string attribute(const std::filesystem::path& path, const char* name) {
    char value[256];
    // A missing attribute, any other failure and a value longer than 256 bytes all come back as an
    // empty string.
    const ssize_t got = ::getxattr(path.c_str(), name, value, sizeof value);
    return got < 0 ? std::string() : std::string(value, static_cast<std::size_t>(got));
}

TEST(file_faults, replacement_keeps_the_acl_and_drops_an_inherited_one) {
    // Fills the id field of entries that name no particular user.
    constexpr std::uint32_t any = 0xFFFFFFFF;
    constexpr std::uint32_t user_obj = 1, user = 2, group_obj = 4, mask = 0x10, other = 0x20;
    // rw- for the owner, r-- for 'nobody' and the group, nothing for others.
    const std::string file_acl = acl_bytes({{user_obj, 6, any},
                                            {user, 4, 65534},
                                            {group_obj, 4, any},
                                            {mask, 4, any},
                                            {other, 0, any}});
    // New files created in the folder inherit this one, a replacement included, so it must be
    // taken off again or overwritten by the file's own.
    const std::string folder_default = acl_bytes({{user_obj, 7, any},
                                                  {user, 7, 65534},
                                                  {group_obj, 5, any},
                                                  {mask, 7, any},
                                                  {other, 5, any}});

    TempFolder folder;
    write_file(folder / "with_acl.txt", "abc");
    write_file(folder / "without_acl.txt", "abc");
    ::chmod((folder / "without_acl.txt").c_str(), 0644);
    // Set only after both files exist, so neither of them has inherited the folder's default; only
    // files created later can.
    if (::setxattr((folder / "with_acl.txt").c_str(), "system.posix_acl_access", file_acl.data(),
                   file_acl.size(), 0) != 0 ||
        ::setxattr(folder.path().c_str(), "system.posix_acl_default", folder_default.data(),
                   folder_default.size(), 0) != 0) {
        GTEST_SKIP() << "no ACLs on this file system";
    }
    for (const char* name : {"with_acl.txt", "without_acl.txt"}) {
        start_test_run("abc", "x", EditMode::Replace, true);
        rewrite_named(folder, name);
        EXPECT_EQ(run_statistics.files_changed, 1u) << name;
    }
    EXPECT_EQ(attribute(folder / "with_acl.txt", "system.posix_acl_access"), file_acl);
    // With an ACL the group bits of the mode show the mask: 6 for the owner, 4 from the mask, 0
    // for others.
    EXPECT_EQ(status_of(folder / "with_acl.txt").st_mode & 07777, 0640u);
    EXPECT_EQ(attribute(folder / "without_acl.txt", "system.posix_acl_access"), "");
    EXPECT_EQ(status_of(folder / "without_acl.txt").st_mode & 07777, 0644u);
}

TEST(file_faults, out_of_memory_leaves_file_untouched) {
    if (kSanitized) {
        GTEST_SKIP() << "the sanitizers reserve more address space than any limit allows";
    }
    // 20 MB growing by 300 insertions of 64 KB, with room for 30 MB more.
    std::string before;
    for (int i = 0; i < 300; ++i) {
        // One match in each stretch of 70001 bytes, 21,000,300 bytes in all.
        before += std::string(70000, 'b') + 'a';
    }
    TempFolder folder;
    write_file(folder / "big.txt", before);
    // Measured before the child starts, so what the process already holds, before included, does
    // not use up the extra 30 MB. The input fits in that, but the result of 21,000,300 + 300 *
    // 65535 = 40,660,800 bytes does not.
    const std::uint64_t allowed = address_space_in_use() + (30u << 20);
    const ChildRun child = run_in_child([&] {
        const rlimit limit{allowed, allowed};
        ::setrlimit(RLIMIT_AS, &limit);
        start_test_run("a", std::string(65535, 'c'), EditMode::InsertAfter, true);
        rewrite_named(folder, "big.txt");
        return true;
    });
    expect_child_counts(child, 1, 0, 1);
    EXPECT_EQ(read_file(folder / "big.txt"), before);
    EXPECT_EQ(names_in(folder.path()), (Names{"big.txt"}));
}

}  // namespace
