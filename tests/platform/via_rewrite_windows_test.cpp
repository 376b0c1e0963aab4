// The rewriter over the Windows platform calls: what the run's counters say
// when Windows refuses or fails a write, and folding by the ANSI code page.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "engine/rewrite.h"
#include "tests/engine_test_support.h"
#include "failing_replaces_windows.h"
#include "failing_writes_windows.h"
#include "platform/windows/replace_windows.h"
#include "temporary_folder_windows.h"

namespace {

using Names = std::vector<std::string>;

class rewrite_on_windows : public ::testing::Test {
protected:
    void TearDown() override {
        stop_failing_writes();
        stop_failing_replaces();
    }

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

// Another program holding the file or its folder for a moment (a virus
// scanner, an indexer) makes the replacement fail in one of these ways; the
// file ends new, or old under its own name and counted, and neither the
// temporary nor the backup is left beside it.
TEST_F(rewrite_on_windows, a_refused_replacement_leaves_the_file_new_or_old_under_its_name) {
    constexpr int kAlways = kReplaceAttempts;
    struct Case {
        const char* shows;
        DWORD error;
        int replace_failures;
        int move_failures;
        bool replaced;
    };
    const Case cases[] = {
        {"replaced file not removed, once", ERROR_UNABLE_TO_REMOVE_REPLACED, 1, 0, true},
        {"replaced file not removed, always", ERROR_UNABLE_TO_REMOVE_REPLACED, kAlways, 0, false},
        {"replacement not moved, once", ERROR_UNABLE_TO_MOVE_REPLACEMENT, 1, 0, true},
        {"replacement not moved, always", ERROR_UNABLE_TO_MOVE_REPLACEMENT, kAlways, 0, false},
        {"original under the backup, once", ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, 1, 0, true},
        {"original under the backup, always", ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, kAlways, 0,
         false},
        {"original under the backup, moved back late", ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, 1, 2,
         true},
        {"original under the backup, never moved back: the new content takes the name",
         ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, 1, kReplaceAttempts, true},
        {"original under the backup, nothing moves: the old content is copied back",
         ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, 1, 1000, false},
        {"sharing violation, once", ERROR_SHARING_VIOLATION, 1, 0, true},
        {"sharing violation, always", ERROR_SHARING_VIOLATION, kAlways, 0, false},
        {"access denied, once", ERROR_ACCESS_DENIED, 1, 0, true},
        {"access denied, always", ERROR_ACCESS_DENIED, kAlways, 0, false},
    };
    const std::string path = folder.path() + "a.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        write_file(path, "abc abc");
        fail_replaces(c.error, c.replace_failures);
        fail_moves(ERROR_SHARING_VIOLATION, c.move_failures);
        rewrite("a.txt", "abc", "x");
        stop_failing_replaces();
        expect_counts(c.replaced ? 1 : 0, c.replaced ? 0 : 1);
        EXPECT_EQ(read_file(path), c.replaced ? "x x" : "abc abc");
        EXPECT_EQ(names_in(folder.path()), Names{"a.txt"});
    }
}

// A file with two names is written in place. A write that fails midway,
// growing or shrinking it, is undone: the old bytes are written back and the
// file cut to its old length.
TEST_F(rewrite_on_windows, a_failed_write_in_place_leaves_the_file_old_and_whole) {
    const std::string old_content = std::string(3000, '.') + "abc" + std::string(5000, '-');
    const std::string longer(4000, 'y');
    const std::size_t lengthening = 3000 + longer.size() + 5000 - old_content.size();
    struct Case {
        const char* shows;
        std::string replace;
        std::uint64_t written_before_failure;
        WriteFailure lasting;
    };
    const Case cases[] = {
        {"shrinking, failing halfway", "x", 2500, WriteFailure::Once},
        {"growing, failing halfway over the old bytes", longer, lengthening + 2500,
         WriteFailure::Once},
        {"growing, the disk full while lengthening", longer, lengthening / 2,
         WriteFailure::UntilStopped},
    };
    const std::string path = folder.path() + "a.txt";
    const std::string other_name = folder.path() + "b.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        ::DeleteFileA(other_name.c_str());
        write_file(path, old_content);
        ASSERT_TRUE(::CreateHardLinkA(other_name.c_str(), path.c_str(), nullptr));
        fail_writes_after(c.written_before_failure, c.lasting);
        rewrite("a.txt", "abc", c.replace);
        stop_failing_writes();
        expect_counts(0, 1);
        EXPECT_TRUE(read_file(path) == old_content);
        EXPECT_TRUE(read_file(other_name) == old_content);
        EXPECT_EQ(names_in(folder.path()), (Names{"a.txt", "b.txt"}));
    }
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
