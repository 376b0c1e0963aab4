// Where the file system refuses an unnamed temporary (overlay on older
// kernels), a replacement is written to a named one: it must still end as a
// faithful replacement, be closed to everyone but its owner from the start,
// and never leave its name behind, whatever ends the write.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "platform/temporary_name.h"
#include "temporary_fallback_seams_posix.h"
#include "tests/engine_test_support.h"
#include "tests/posix_test_support.h"

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// With no umask, the mode a temporary is created with is the mode it has.
class temporary_fallback : public ::testing::Test {
protected:
    void SetUp() override { previous_umask_ = ::umask(0); }
    void TearDown() override {
        disarm_fallback_seams();
        ::umask(previous_umask_);
    }

private:
    mode_t previous_umask_ = 0;
};

// As root the file belongs to another user, so that the owner is carried too.
void give_file_an_owner_and_mode(const fs::path& path) {
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
}

void expect_same_owner_and_mode(const struct stat& now, const struct stat& before) {
    EXPECT_EQ(now.st_mode & 07777, before.st_mode & 07777);
    EXPECT_EQ(now.st_uid, before.st_uid);
    EXPECT_EQ(now.st_gid, before.st_gid);
}

TEST_F(temporary_fallback, a_refused_unnamed_temporary_falls_back_to_a_private_named_one) {
    for (const int refusal : {EOPNOTSUPP, EISDIR}) {
        SCOPED_TRACE(::strerror(refusal));
        TempFolder folder;
        write_file(folder / "file.txt", "abc");
        give_file_an_owner_and_mode(folder / "file.txt");
        const struct stat before = status_of(folder / "file.txt");
        refuse_unnamed_temporaries(refusal);
        start_test_run("abc", "xyz", EditMode::Replace, true);
        const FileIdentity identity = rewrite_named(folder, "file.txt");
        const CreatedFile temporary = last_created_file();
        disarm_fallback_seams();

        EXPECT_EQ(run_statistics.files_changed, 1u);
        EXPECT_EQ(run_statistics.io_errors, 0u);
        EXPECT_EQ(read_file(folder / "file.txt"), "xyz");
        const struct stat after = status_of(folder / "file.txt");
        EXPECT_FALSE(same_inode(after, before));  // replaced, not written in place
        EXPECT_TRUE(identity_is(identity, after));
        expect_same_owner_and_mode(after, before);
        ASSERT_FALSE(temporary.name.empty());
        EXPECT_TRUE(is_temporary_name(temporary.name.c_str()));
        EXPECT_EQ(temporary.mode, 0600u);
        EXPECT_EQ(names_in(folder.path()), (Names{"file.txt"}));
    }
}

TEST_F(temporary_fallback, a_write_that_fails_part_way_leaves_the_original_and_no_stray_name) {
    TempFolder folder;
    const std::string before_text(1 << 16, 'a');
    write_file(folder / "file.txt", before_text);
    give_file_an_owner_and_mode(folder / "file.txt");
    const struct stat before = status_of(folder / "file.txt");
    refuse_unnamed_temporaries(EOPNOTSUPP);
    fail_write_after(4096);
    start_test_run("a", "b", EditMode::Replace, true);
    rewrite_named(folder, "file.txt");
    const CreatedFile temporary = last_created_file();
    disarm_fallback_seams();

    EXPECT_FALSE(temporary.name.empty());
    EXPECT_EQ(run_statistics.files_changed, 0u);
    EXPECT_EQ(run_statistics.io_errors, 1u);
    EXPECT_EQ(read_file(folder / "file.txt"), before_text);
    const struct stat after = status_of(folder / "file.txt");
    EXPECT_TRUE(same_inode(after, before));
    expect_same_owner_and_mode(after, before);
    EXPECT_EQ(names_in(folder.path()), (Names{"file.txt"}));
}

// The named temporary exists for the whole write, so an interrupt held until
// the file is whole must still find it gone when the process dies.
TEST_F(temporary_fallback, a_signal_mid_write_ends_with_the_new_file_and_no_stray_name) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(::strsignal(signal));
        TempFolder folder;
        write_file(folder / "big.txt", std::string(1 << 20, 'a'));
        give_file_an_owner_and_mode(folder / "big.txt");
        const struct stat before = status_of(folder / "big.txt");
        const ChildRun child = run_in_child([&] {
            refuse_unnamed_temporaries(EOPNOTSUPP);
            interrupt_write_after(4096, signal);
            start_test_run("a", "b", EditMode::Replace, true);
            rewrite_named(folder, "big.txt");
            return true;
        });

        EXPECT_FALSE(child.ran);
        EXPECT_EQ(child.signal, signal);
        EXPECT_EQ(read_file(folder / "big.txt"), std::string(1 << 20, 'b'));
        expect_same_owner_and_mode(status_of(folder / "big.txt"), before);
        EXPECT_EQ(names_in(folder.path()), (Names{"big.txt"}));
    }
}

}  // namespace
