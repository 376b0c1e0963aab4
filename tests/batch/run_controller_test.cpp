/*
 * Drives run() with filled-in forms on a small temporary tree and checks three things: the
 * returned outcome, the global run_settings and run_statistics, and the bytes of the files.
 * Accepted forms replace the globals and edit files, while refused ones must touch neither.
 * Because the globals outlive a test, the fixture releases the settings after each one, and tests
 * that compare state take a snapshot first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "batch/run.h"
#include "form.h"
#include "tests/temp_tree.h"

namespace {

// Compared exactly, so these must follow the program's texts to the letter, spelling and line
// breaks included.
constexpr const char* kMaskMissing = "MASK does not specify!\n\nExample: *.txt";
constexpr const char* kSearchMissing = "Search pattern does not specify!";
constexpr const char* kPastMissing = "Past text does not specify!";
constexpr const char* kPathMissing = "Path not found!";
constexpr const char* kZeros = "Files by mask:0\nFiles changed:0\nErors I/O:0";

// One byte over the longest pattern accepted, 65535.
const std::string kTooLong(65536, 'q');

class run_controller : public ::testing::Test {
protected:
    TempTree tree;
    // Built from tree, so it has to be declared after it: members are initialised in order of
    // declaration.
    std::string missing = tree.root.string() + kPathSeparator + "missing";

    void SetUp() override { tree.write("a.txt", "abc"); }
    void TearDown() override { release_run_settings(); }

    // Leaves the options at their defaults, which means replace mode: abc in a.txt becomes x.
    Form valid() const { return Form{tree.root.string(), "*.txt", "abc", "x"}; }
};

// Everything a refused press must leave as it was.
struct RunSnapshot {
    // Copying the settings copies the pointers to the two patterns, not their bytes; the strings
    // below keep the bytes.
    RunSettings settings;
    RunStatistics statistics;
    std::string search;
    std::string replace;
};

RunSnapshot snapshot() {
    // Built with explicit lengths, since a pattern may contain zero bytes.
    return RunSnapshot{run_settings, run_statistics,
                       std::string(run_settings.search, run_settings.search_length),
                       std::string(run_settings.replace, run_settings.replace_length)};
}

void expect_unchanged(const RunSnapshot& before) {
    EXPECT_STREQ(run_settings.folder, before.settings.folder);
    EXPECT_STREQ(run_settings.mask, before.settings.mask);
    // The same blocks: nothing was released or allocated.
    EXPECT_EQ(run_settings.search, before.settings.search);
    EXPECT_EQ(run_settings.replace, before.settings.replace);
    EXPECT_EQ(run_settings.search_length, before.settings.search_length);
    EXPECT_EQ(run_settings.replace_length, before.settings.replace_length);
    EXPECT_EQ(run_settings.mode, before.settings.mode);
    EXPECT_EQ(run_settings.case_sensitive, before.settings.case_sensitive);
    EXPECT_EQ(run_statistics.files_by_mask, before.statistics.files_by_mask);
    EXPECT_EQ(run_statistics.files_changed, before.statistics.files_changed);
    EXPECT_EQ(run_statistics.io_errors, before.statistics.io_errors);
    // Equal addresses don't rule out a block overwritten in place, so the bytes are compared as
    // well.
    EXPECT_EQ(std::string(run_settings.search, run_settings.search_length), before.search);
    EXPECT_EQ(std::string(run_settings.replace, run_settings.replace_length), before.replace);
}

}  // namespace

// Each form with several faults pins which check comes first: the mask, then the search text, then
// the path, and last the lengths, search before past text. An empty past text is refused in the
// insert modes alone; with replace selected the same form gets as far as the missing path.
TEST_F(run_controller, checks_the_form_in_order_and_the_first_failure_decides) {
    const std::string path = tree.root.string();
    Form before_empty{path, "*.txt", "abc", ""};
    before_empty.replace_selected = false;
    before_empty.insert_before_selected = true;
    // Neither radio is set now, which means insert after.
    Form after_empty = before_empty;
    after_empty.insert_before_selected = false;
    Form all_empty_before{"", "", "", ""};
    all_empty_before.replace_selected = false;
    all_empty_before.insert_before_selected = true;
    Form too_long_past = before_empty;
    too_long_past.replace = kTooLong;
    const struct {
        const char* what;
        Form form;
        const char* error;
    } cases[] = {
        {"all empty", Form{"", "", "", ""}, kMaskMissing},
        {"all empty, insert before", all_empty_before, kMaskMissing},
        {"mask only", Form{missing, "*.txt", "", ""}, kSearchMissing},
        {"long search, no mask", Form{missing, "", kTooLong, "x"}, kMaskMissing},
        {"no replace text, insert before", before_empty, kPastMissing},
        {"no replace text, insert after", after_empty, kPastMissing},
        {"missing path", Form{missing, "*.txt", "abc", ""}, kPathMissing},
        {"empty path", Form{"", "*.txt", "abc", "x"}, kPathMissing},
        {"long search, missing path", Form{missing, "*.txt", kTooLong, "x"}, kPathMissing},
        {"long search", Form{path, "*.txt", kTooLong, "x"}, "Search pattern is too long!"},
        {"long both", Form{path, "*.txt", kTooLong, kTooLong}, "Search pattern is too long!"},
        {"long replace", Form{path, "*.txt", "abc", kTooLong}, "Past text is too long!"},
        {"long replace, insert before", too_long_past, "Past text is too long!"},
    };
    for (const auto& c : cases) {
        const RunOutcome outcome = run(c.form);
        EXPECT_TRUE(outcome.is_error) << c.what;
        EXPECT_EQ(outcome.text, c.error) << c.what;
    }
    EXPECT_EQ(tree.read("a.txt"), "abc");
}

// The earlier run uses insert before, while the refused forms keep the default replace mode and
// partly other texts, so a setting stored before the refusal would show up.
TEST_F(run_controller, a_refused_press_leaves_the_previous_run_as_it_was) {
    Form earlier = valid();
    earlier.replace_selected = false;
    earlier.insert_before_selected = true;
    earlier.case_sensitive = true;
    ASSERT_FALSE(run(earlier).is_error);
    const RunSnapshot before = snapshot();
    ASSERT_EQ(before.statistics.files_changed, 1u);
    // The earlier run left "xabc". Restoring the text gives a refused press something it could
    // wrongly edit.
    tree.write("a.txt", "abc");

    const Form refused[] = {
        Form{tree.root.string(), "", "abc", "x"},
        Form{tree.root.string(), "*.txt", "", "x"},
        Form{missing, "*.txt", "zz", "yy"},
        Form{tree.root.string(), "*.txt", kTooLong, "x"},
        Form{tree.root.string(), "*.txt", "abc", kTooLong},
    };
    for (const Form& form : refused) {
        EXPECT_TRUE(run(form).is_error);
        expect_unchanged(before);
    }
    EXPECT_EQ(tree.read("a.txt"), "abc");
}

TEST_F(run_controller, captures_the_form_as_the_run_settings) {
    // Replace wins when both flags are set, and insert after is what remains when neither is.
    const struct {
        bool replace_selected;
        bool insert_before_selected;
        EditMode mode;
    } radios[] = {
        {true, false, EditMode::Replace},
        {true, true, EditMode::Replace},
        {false, true, EditMode::InsertBefore},
        {false, false, EditMode::InsertAfter},
    };
    for (const auto& radio : radios) {
        Form form = valid();
        form.search = "zz";  // found nowhere: every press leaves the files alone
        // The length is given because the constructor would otherwise stop at the zero byte and
        // keep just "r".
        form.replace = std::string("r\0r", 3);
        form.replace_selected = radio.replace_selected;
        form.insert_before_selected = radio.insert_before_selected;
        // Gives true, false, false, true over the four rows, so both values are seen.
        form.case_sensitive = !radio.insert_before_selected;
        EXPECT_FALSE(run(form).is_error);
        EXPECT_EQ(run_settings.mode, radio.mode);
        EXPECT_EQ(run_settings.case_sensitive, form.case_sensitive ? 1 : 0);
        EXPECT_EQ(run_settings.folder, tree.root.string() + kPathSeparator);
        EXPECT_STREQ(run_settings.mask, "*.txt");
        // An assertion, so that the comparison below doesn't read a block of another length. It
        // compares 3 bytes for a length of 2: the terminator behind the pattern has to be there
        // too.
        ASSERT_EQ(run_settings.search_length, 2u);
        EXPECT_EQ(std::memcmp(run_settings.search, "zz", 3), 0);
        ASSERT_EQ(run_settings.replace_length, 3u);
        EXPECT_EQ(std::memcmp(run_settings.replace, "r\0r", 4), 0);
    }
}

// The accepted side of the limit; 65536 bytes are refused in the test of the check order.
TEST_F(run_controller, accepts_patterns_of_65535_bytes) {
    const std::string longest(65535, 'q');
    const RunOutcome outcome = run(Form{tree.root.string(), "*.txt", longest, longest});
    EXPECT_FALSE(outcome.is_error) << outcome.text;
    EXPECT_EQ(run_settings.search_length, 65535u);
    EXPECT_EQ(run_settings.replace_length, 65535u);
}

// The separator is added without looking at the end of the path. The doubled one still names the
// same folder, so the file is found and edited.
TEST_F(run_controller, appends_a_second_separator_to_a_path_that_ends_with_one) {
    Form form = valid();
    form.path += kPathSeparator;
    EXPECT_EQ(run(form).text, "Files by mask:1\nFiles changed:1\nErors I/O:0");
    EXPECT_EQ(run_settings.folder, form.path + kPathSeparator);
    EXPECT_EQ(tree.read("a.txt"), "x");
}

// A longer text is refused rather than cut: its first 259 bytes could name
// another folder, or a mask that takes more names than the user wrote.
TEST_F(run_controller, takes_path_and_mask_of_259_bytes_and_refuses_longer_ones) {
    // Each added separator and dot names the same folder again, so the path grows without leading
    // elsewhere. A root of 20 bytes reaches 258 and gets one more separator below; a root of 21
    // reaches 259 directly.
    std::string path_kept = tree.root.string();
    while (path_kept.size() + 2 <= 259) {
        path_kept += kPathSeparator;
        path_kept += '.';
    }
    if (path_kept.size() < 259) {
        path_kept += kPathSeparator;
    }
    // 5 + 254 = 259 bytes. The question marks pass once the name is used up, so a.txt still
    // matches.
    const std::string mask_kept = "*.txt" + std::string(254, '?');
    ASSERT_EQ(path_kept.size(), 259u);
    ASSERT_EQ(mask_kept.size(), 259u);

    const RunOutcome outcome = run(Form{path_kept, mask_kept, "abc", "x"});
    EXPECT_FALSE(outcome.is_error) << outcome.text;
    EXPECT_EQ(run_settings.folder, path_kept + kPathSeparator);
    EXPECT_EQ(run_settings.mask, mask_kept);
    // Where paths end at 260 bytes, 259 and a separator leave no room for the
    // terminator: such a folder is taken as one that cannot be listed.
    const bool folder_fits = path_kept.size() + 1 < kPathLimit;
    // A folder that does not fit is no error of the form: the run completes and reports zeros.
    EXPECT_EQ(outcome.text, folder_fits ? "Files by mask:1\nFiles changed:1\nErors I/O:0" : kZeros);

    // Undoes the edit of the accepted run, so the check at the end can tell whether a refused form
    // touched the file.
    tree.write("a.txt", "abc");
    const RunSnapshot before = snapshot();
    // The last case has three faults, a long mask, an empty search text and a missing path, and
    // the mask's length is reported first.
    const struct {
        const char* what;
        Form form;
        const char* error;
    } cases[] = {
        {"path of 260 bytes", Form{path_kept + "z", mask_kept, "abc", "x"}, kPathMissing},
        {"path of 299 bytes", Form{path_kept + std::string(40, 'z'), "*.txt", "abc", "x"}, kPathMissing},
        {"mask of 260 bytes", Form{path_kept, mask_kept + "z", "abc", "x"}, "MASK is too long!"},
        {"long mask before empty search", Form{missing, mask_kept + "zzz", "", ""}, "MASK is too long!"},
    };
    for (const auto& c : cases) {
        const RunOutcome refused = run(c.form);
        EXPECT_TRUE(refused.is_error) << c.what;
        EXPECT_EQ(refused.text, c.error) << c.what;
        expect_unchanged(before);
    }
    EXPECT_EQ(tree.read("a.txt"), "abc");
}

TEST_F(run_controller, takes_a_relative_path_from_the_current_folder) {
    tree.write("sub/b.txt", "abc abc");
    const fs::path previous = fs::current_path();
    // The current folder belongs to the whole process, so it is put back right after the run,
    // before any check and before the tree is removed.
    fs::current_path(tree.root);
    const RunOutcome outcome = run(Form{"sub", "*.txt", "abc", "x"});
    fs::current_path(previous);
    EXPECT_EQ(outcome.text, "Files by mask:1\nFiles changed:1\nErors I/O:0");
    EXPECT_EQ(tree.read("sub/b.txt"), "x x");
    // This file matches the mask too, but lies above the folder that was named.
    EXPECT_EQ(tree.read("a.txt"), "abc");
}

TEST_F(run_controller, reports_zeros_when_nothing_is_taken) {
    Form no_match = valid();
    no_match.mask = "*.doc";
    Form a_file = valid();
    // The path exists, so it passes the form's check, yet it is no folder and the walk finds
    // nothing in it.
    a_file.path = tree.at("a.txt").string();
    for (const Form& form : {no_match, a_file}) {
        const RunOutcome outcome = run(form);
        EXPECT_FALSE(outcome.is_error);
        EXPECT_EQ(outcome.text, kZeros);
    }
    EXPECT_EQ(tree.read("a.txt"), "abc");
}

TEST_F(run_controller, zeroes_the_counters_at_each_run) {
    tree.write("b.txt", "no match");
    EXPECT_EQ(run(valid()).text, "Files by mask:2\nFiles changed:1\nErors I/O:0");
    // The first run turned abc into x, so nothing is left to change. Counters carried over would
    // read 4 and 1.
    EXPECT_EQ(run(valid()).text, "Files by mask:2\nFiles changed:0\nErors I/O:0");
}

// Three occurrences go, two of them adjacent, yet the changed count is 1 because it counts files.
TEST_F(run_controller, removes_occurrences_when_replace_text_is_empty_in_replace_mode) {
    tree.write("a.txt", "aXbXXc");
    EXPECT_EQ(run(Form{tree.root.string(), "*.txt", "X", ""}).text,
              "Files by mask:1\nFiles changed:1\nErors I/O:0");
    EXPECT_EQ(tree.read("a.txt"), "abc");
}
