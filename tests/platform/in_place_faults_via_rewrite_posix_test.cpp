// A file with several names is rewritten in place, so a write that fails
// part way must not leave it neither old nor new: the old bytes are put back
// and the file cut to its old length, and it counts as an I/O error.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <cstring>
#include <string>
#include <vector>

#include "system_seams_posix.h"
#include "tests/engine_test_support.h"
#include "tests/posix_test_support.h"

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

class in_place_faults : public ::testing::Test {
protected:
    void TearDown() override { disarm_seams(); }
};

enum class Fault { WriteFailsWithEio, WriteFailsWithEnospc, CloseFails };

void arm(Fault fault) {
    switch (fault) {
        case Fault::WriteFailsWithEio: fail_write_half_way(EIO); break;
        case Fault::WriteFailsWithEnospc: fail_write_half_way(ENOSPC); break;
        case Fault::CloseFails: fail_next_write_only_close(); break;
    }
}

// 56,000 bytes, the first edit 1,000 bytes in: a lengthening edit takes it
// to about 92,000 bytes, a shortening one to about 38,000.
std::string old_text() {
    std::string text(1000, '.');
    while (text.size() < 56000) {
        text += "sandpiper and some words between\n";
    }
    return text;
}

TEST_F(in_place_faults, a_failed_write_leaves_the_file_old_and_whole) {
    const struct {
        const char* shows;
        Fault fault;
        const char* replace;
    } cases[] = {
        {"EIO half way, growing", Fault::WriteFailsWithEio, "sandpiper with a long tail"},
        {"EIO half way, shrinking", Fault::WriteFailsWithEio, "x"},
        {"ENOSPC half way, growing", Fault::WriteFailsWithEnospc, "sandpiper with a long tail"},
        {"ENOSPC half way, shrinking", Fault::WriteFailsWithEnospc, "x"},
        {"failing close, growing", Fault::CloseFails, "sandpiper with a long tail"},
        {"failing close, shrinking", Fault::CloseFails, "x"},
    };
    const std::string before = old_text();
    for (const auto& each : cases) {
        SCOPED_TRACE(each.shows);
        TempFolder folder;
        write_file(folder / "file.txt", before);
        fs::create_hard_link(folder / "file.txt", folder / "other.txt");
        const struct stat old_status = status_of(folder / "file.txt");
        start_test_run("sandpiper", each.replace, EditMode::Replace, true);
        arm(each.fault);
        rewrite_named(folder, "file.txt");
        disarm_seams();

        EXPECT_EQ(run_statistics.files_by_mask, 1u);
        EXPECT_EQ(run_statistics.files_changed, 0u);
        EXPECT_EQ(run_statistics.io_errors, 1u);
        const std::string now = read_file(folder / "other.txt");
        EXPECT_EQ(now.size(), before.size());
        EXPECT_TRUE(now == before) << "the old bytes were not all put back";
        EXPECT_TRUE(same_inode(status_of(folder / "file.txt"), old_status));
        EXPECT_EQ(names_in(folder.path()), (Names{"file.txt", "other.txt"}));
    }
}

// The same faults when the file is not written in place: the temporary takes
// the failure and the file never changes.
TEST_F(in_place_faults, a_failed_write_of_a_replacement_leaves_the_file_as_it_was) {
    const std::string before = old_text();
    for (const Fault fault : {Fault::WriteFailsWithEio, Fault::WriteFailsWithEnospc,
                              Fault::CloseFails}) {
        TempFolder folder;
        write_file(folder / "file.txt", before);
        const struct stat old_status = status_of(folder / "file.txt");
        start_test_run("sandpiper", "x", EditMode::Replace, true);
        arm(fault);
        rewrite_named(folder, "file.txt");
        disarm_seams();

        EXPECT_EQ(run_statistics.io_errors, 1u);
        EXPECT_TRUE(read_file(folder / "file.txt") == before);
        EXPECT_TRUE(same_inode(status_of(folder / "file.txt"), old_status));
        EXPECT_EQ(names_in(folder.path()), (Names{"file.txt"}));
    }
}

// 24 MB edited within the block it was read into, with room for that block
// but not for a copy of the old bytes the rewrite would overwrite.
TEST_F(in_place_faults, old_bytes_that_cannot_be_held_leave_the_file_untouched) {
    if (kSanitized) {
        GTEST_SKIP() << "the sanitizers reserve more address space than any limit allows";
    }
    const std::string before = "sandpiper" + std::string(24u << 20, 'b');
    TempFolder folder;
    write_file(folder / "big.txt", before);
    fs::create_hard_link(folder / "big.txt", folder / "other.txt");
    const std::uint64_t allowed = address_space_in_use() + (32u << 20);
    const ChildRun child = run_in_child([&] {
        const rlimit limit{allowed, allowed};
        ::setrlimit(RLIMIT_AS, &limit);
        start_test_run("sandpiper", "x", EditMode::Replace, true);
        rewrite_named(folder, "big.txt");
        return true;
    });
    expect_child_counts(child, 1, 0, 1);
    EXPECT_TRUE(read_file(folder / "other.txt") == before);
}

}  // namespace
