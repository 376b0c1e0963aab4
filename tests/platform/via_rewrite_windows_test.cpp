// The rewriter over the Windows platform calls: what the run's counters say
// when Windows refuses or fails a write, and folding by the ANSI code page.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "engine/rewrite.h"
#include "tests/engine_test_support.h"
#include "failing_writes_windows.h"
#include "temporary_folder_windows.h"

namespace {

using Names = std::vector<std::string>;

class rewrite_on_windows : public ::testing::Test {
protected:
    void TearDown() override { stop_failing_writes(); }

    // Replaces `search` by `replace` in the file, case-folded unless told.
    void rewrite(const char* name, const std::string& search, const std::string& replace,
                 bool case_sensitive = false) {
        start_test_run(search, replace, EditMode::Replace, case_sensitive);
        rewrite_named(folder.path(), name);
    }

    void expect_counts(std::uint32_t changed, std::uint32_t errors) const {
        EXPECT_EQ(run_statistics.files_by_mask, 1u);
        EXPECT_EQ(run_statistics.files_changed, changed);
        EXPECT_EQ(run_statistics.io_errors, errors);
    }

    TemporaryFolder folder;
};

TEST_F(rewrite_on_windows, counts_a_read_only_hidden_or_system_file_as_an_error_only_when_found) {
    const std::string path = folder.path() + "kept.txt";
    for (DWORD attribute : {DWORD{FILE_ATTRIBUTE_READONLY}, DWORD{FILE_ATTRIBUTE_HIDDEN},
                            DWORD{FILE_ATTRIBUTE_SYSTEM}}) {
        SCOPED_TRACE(attribute);
        write_file(path, "abc");
        ::SetFileAttributesA(path.c_str(), attribute);
        rewrite("kept.txt", "abc", "x");
        expect_counts(0, 1);
        rewrite("kept.txt", "zzz", "x");
        expect_counts(0, 0);
        EXPECT_EQ(read_file(path), "abc");
        ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

TEST_F(rewrite_on_windows, counts_a_failed_write_as_an_error_and_keeps_the_original) {
    const std::string path = folder.path() + "a.txt";
    write_file(path, "abc abc");
    fail_writes_after(2);
    rewrite("a.txt", "abc", "longer text");
    expect_counts(0, 1);
    EXPECT_EQ(read_file(path), "abc abc");
    EXPECT_EQ(names_in(folder.path()), Names{"a.txt"});
}

// Code page 1252: e acute (0xE9) and E acute (0xC9) are one letter folded.
TEST_F(rewrite_on_windows, folds_letters_of_the_ansi_code_page) {
    const std::string path = folder.path() + "a.txt";
    write_file(path, "\xC9t\xC9 \xE9t\xE9");
    rewrite("a.txt", "\xE9t\xE9", "summer");
    expect_counts(1, 0);
    EXPECT_EQ(read_file(path), "summer summer");

    write_file(path, "\xC9t\xC9 \xE9t\xE9");
    rewrite("a.txt", "\xE9t\xE9", "summer", true);
    EXPECT_EQ(read_file(path), "\xC9t\xC9 summer");
}

}  // namespace
