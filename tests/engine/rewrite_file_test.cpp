/*
 * Runs rewrite_file on real files in a temporary folder and checks both the bytes left on disk and
 * the counts in run_statistics. start_test_run has to come before each rewrite: it fills the
 * global run_settings that the engine and the model here both read, and zeroes the counts.
 * Expected contents come from literal examples, from repeated lines, or, for random input, from a
 * slow loop that edits a ContentBuffer in place. Two further tests cover a file that changes
 * between opening and rewriting, and one that cannot be opened.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "engine/content_buffer.h"
#include "engine/rewrite.h"
#include "tests/engine_test_support.h"
#include "fold_model.h"

namespace {

constexpr auto Replace = EditMode::Replace;
constexpr auto InsertBefore = EditMode::InsertBefore;
constexpr auto InsertAfter = EditMode::InsertAfter;

struct RewriteCase {
    const char* shows;
    std::string search;
    std::string replace;
    EditMode mode;
    bool case_sensitive;
    std::string before;
    std::string after;
    // Kept apart from comparing `before` with `after`, because a match replaced by the same bytes
    // still counts as a changed file: "xabcx" stays "xabcx" and is written.
    bool written;
};

TEST(rewrite_file, edits_as_the_examples_say) {
    // Several cases pin where the search resumes. Removing "ab" from "aabb" matches at 1 and goes
    // on from 1, so the "ab" that closes up at 0 stays. Inserting "-" after "aa" in "aaaaa"
    // matches at 0, goes on at 3, matches there, goes on at 6, and the last "a" is too short to
    // match.
    const RewriteCase cases[] = {
        {"replace every occurrence", "abc", "x", Replace, true, "abcabc", "xx", true},
        {"insert before each", "abc", "[", InsertBefore, true, "abc abc", "[abc [abc", true},
        {"insert after each", "abc", "]", InsertAfter, true, "abc abc", "abc] abc]", true},
        {"removal resumes where it began", "ab", "", Replace, true, "aabb", "ab", true},
        {"removal of everything", "ab", "", Replace, true, "abab", "", true},
        {"replacement holding the pattern", "a", "aa", Replace, true, "aaa", "aaaaaa", true},
        {"folded replace", "abc", "x", Replace, false, "ABC abc", "x x", true},
        {"exact replace", "abc", "x", Replace, true, "ABC abc", "ABC x", true},
        {"only the pattern, removed", "abc", "", Replace, true, "abc", "", true},
        {"same bytes still written", "abc", "abc", Replace, true, "xabcx", "xabcx", true},
        {"nothing found", "abc", "x", Replace, false, "ab ab", "ab ab", false},
        {"empty file", "a", "x", Replace, true, "", "", false},
        {"file shorter than the pattern", "abcd", "x", Replace, true, "abc", "abc", false},
        {"line breaks as typed only", "a\r\nb", "-", Replace, true, "a\nb a\r\nb", "a\nb -", true},
        {"insert before resumes behind", "aa", "a", InsertBefore, true, "aaa", "aaaa", true},
        {"insert after resumes behind", "aa", "-", InsertAfter, true, "aaaaa", "aa-aa-a", true},
    };
    TempFolder folder;
    for (const RewriteCase& each : cases) {
        SCOPED_TRACE(each.shows);
        write_file(folder / "file.txt", each.before);
        // Zeroes the counts for each case, so the expectations below are for one file and not a
        // running total.
        start_test_run(each.search, each.replace, each.mode, each.case_sensitive);
        rewrite_named(folder, "file.txt");
        EXPECT_EQ(read_file(folder / "file.txt"), each.after);
        // The file is counted here whether or not the pattern was found; only files_changed
        // depends on that.
        EXPECT_EQ(run_statistics.files_by_mask, 1u);
        EXPECT_EQ(run_statistics.files_changed, each.written ? 1u : 0u);
        EXPECT_EQ(run_statistics.io_errors, 0u);
    }
}

std::string repeated(const std::string& unit, std::size_t times) {
    std::string text;
    text.reserve(unit.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        text += unit;
    }
    return text;
}

// More occurrences than fit in one chunk of kept positions. A replacement
// four or more bytes longer keeps every position however many there are;
// with less growth the positions outgrow their allowance, and the edit is
// written by a second pass into a second block.
TEST(rewrite_file, edits_files_with_very_many_occurrences) {
    constexpr std::size_t kLines = 400000;
    // `before` stays empty because every case edits the same "ab" lines, written in the loop. The
    // first case grows each match by 6 - 2 = 4 bytes, the other three by one byte, so both ways of
    // keeping positions are taken.
    const RewriteCase cases[] = {
        {"all positions kept", "ab", "uvwxyz", Replace, true, "", repeated("uvwxyz\n", kLines),
         true},
        {"longer replacement", "ab", "xyz", Replace, true, "", repeated("xyz\n", kLines), true},
        {"insert before", "ab", "[", InsertBefore, true, "", repeated("[ab\n", kLines), true},
        {"insert after", "AB", "]", InsertAfter, false, "", repeated("ab]\n", kLines), true},
    };
    TempFolder folder;
    for (const RewriteCase& each : cases) {
        SCOPED_TRACE(each.shows);
        write_file(folder / "many.txt", repeated("ab\n", kLines));
        start_test_run(each.search, each.replace, each.mode, each.case_sensitive);
        rewrite_named(folder, "many.txt");
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings on a failure, and
        // each is over a megabyte.
        EXPECT_TRUE(read_file(folder / "many.txt") == each.after);
        EXPECT_EQ(run_statistics.files_changed, 1u);
    }
}

// Another program still writing the file after it was opened: what was read
// may be neither its old nor its new content, so it is not written back.
TEST(rewrite_file, file_that_grew_since_it_was_opened_is_left_as_it_is) {
    TempFolder folder;
    write_file(folder / "grown.txt", "abc");
    start_test_run("abc", "x", Replace, true);
    // Opened by hand and not through rewrite_named, since the file has to change between open_file
    // and rewrite_file. It grows from 3 bytes to 11.
    OpenFolder opened;
    OpenedFile file;
    ASSERT_TRUE(open_chosen_folder(folder.folder().c_str(), opened));
    ASSERT_TRUE(open_file(opened, "grown.txt", file));
    write_file(folder / "grown.txt", "abc abc abc");
    rewrite_file(file);
    close_folder(opened);
    EXPECT_EQ(read_file(folder / "grown.txt"), "abc abc abc");
    EXPECT_EQ(run_statistics.io_errors, 1u);
    EXPECT_EQ(run_statistics.files_changed, 0u);
}

TEST(rewrite_file, missing_file_is_an_io_error) {
    TempFolder folder;
    start_test_run("abc", "x", Replace, true);
    // The folder opens but the name does not, so rewrite_named returns a FileIdentity that nothing
    // has filled in. The failure still counts as a file that matched the mask.
    EXPECT_FALSE(rewrite_named(folder, "gone.txt").known);
    EXPECT_EQ(run_statistics.files_by_mask, 1u);
    EXPECT_EQ(run_statistics.io_errors, 1u);
    EXPECT_EQ(run_statistics.files_changed, 0u);
}

// ---- comparison with the in-place loop ---------------------------------

std::uint32_t plain_search(const ContentBuffer& content, std::uint32_t position) {
    const auto* pattern = reinterpret_cast<const unsigned char*>(run_settings.search);
    const std::uint32_t length = run_settings.search_length;
    // `at` has 64 bits so that at + length cannot wrap near the top of the 32-bit range. Adding to
    // `at`, rather than subtracting from content.length, also keeps a content shorter than the
    // pattern from underflowing.
    for (std::uint64_t at = position; at + length <= content.length; ++at) {
        const unsigned char* candidate = content.block + at;
        if (run_settings.case_sensitive == 1 ? std::memcmp(candidate, pattern, length) == 0
                                             : model_folded_equal(candidate, pattern, length)) {
            return static_cast<std::uint32_t>(at);
        }
    }
    // No content.length can exceed this value, so the caller's one test, position >=
    // content.length, also catches "not found".
    return 0xFFFFFFFF;
}

void fill_gap(ContentBuffer& content, std::uint32_t position) {
    // The gap has to be open before the copy, and content.block is read only afterwards, so the
    // bytes go to the block the buffer holds by then.
    open_gap(content, position, run_settings.replace_length);
    std::memcpy(content.block + position, run_settings.replace, run_settings.replace_length);
}

// The loop as first written: every edit made in the buffer itself, the
// search resuming in the edited buffer. Returns whether anything was found.
bool edit_in_place(ContentBuffer& content) {
    const std::uint32_t s = run_settings.search_length;
    const std::uint32_t r = run_settings.replace_length;
    bool changed = false;
    std::uint32_t position = 0;
    // Each pass leaves `position` behind whatever it put in, so inserted text is never searched
    // and the loop ends. Replacing "a" by "aa" in "aaa" matches at 0, 2 and 4 and stops at 6, the
    // new length.
    for (;;) {
        position = plain_search(content, position);
        if (position >= content.length) {
            return changed;
        }
        changed = true;
        switch (run_settings.mode) {
        case EditMode::Replace:
            // With an empty replacement `position` stays where the match began, and the search
            // goes on with the bytes that moved up to it.
            erase(content, position, s);
            if (r != 0) {
                fill_gap(content, position);
                position += r;
            }
            break;
        case EditMode::InsertBefore:
            fill_gap(content, position);
            // Steps over the inserted text and the match behind it. Stepping over the insertion
            // alone would find the same match again without end.
            position += r + s;
            break;
        case EditMode::InsertAfter:
            fill_gap(content, position + s);
            position += s + r;
            break;
        }
    }
}

// `units` counts pieces, not bytes; a piece has one to four. Neighbours can join into a letter
// that neither holds alone, such as "\xC3" followed by "\xA9".
std::string random_text(std::mt19937& random, std::size_t units) {
    // ASCII, letters of two to four bytes in both cases, and broken bytes.
    static const std::string pieces[] = {"a", "b", "A", "\r", "\n", std::string(1, '\0'),
                                         "\xC3\xA9", "\xC3\x89", "\xD1\x84", "\xD0\xA4",
                                         "\xEF\xBD\x81", "\xEF\xBC\xA1", "\xF0\x90\x90\x80",
                                         "\xF0\x90\x90\xA8", "\xC3", "\xA9", "\xE9"};
    std::string text;
    for (std::size_t i = 0; i < units; ++i) {
        text += pieces[random() % std::size(pieces)];
    }
    return text;
}

TEST(rewrite_file, writes_what_editing_in_place_would_write) {
    TempFolder folder;
    // The seed is fixed and the standard defines what mt19937 yields, so a failing round comes
    // back on every run. All draws share this generator: adding or moving one changes every later
    // round.
    std::mt19937 random(7);
    const EditMode modes[] = {Replace, InsertBefore, InsertAfter};
    for (int round = 0; round < 3000; ++round) {
        const EditMode mode = modes[random() % 3];
        const bool case_sensitive = random() % 2 == 0;
        // One to three pieces, so the pattern is never empty. The replacement below has none to
        // two pieces when replacing and one to three when inserting, so nothing is never inserted.
        const std::string search = random_text(random, 1 + random() % 3);
        const std::string replace =
            random_text(random, (mode == Replace ? 0 : 1) + random() % 3);
        const std::string before = random_text(random, random() % 30);
        start_test_run(search, replace, mode, case_sensitive);

        ContentBuffer model;
        // Opening a gap as long as the text in a new buffer gives the model its content. The copy
        // is skipped for an empty text because memcpy needs valid pointers even for zero bytes.
        open_gap(model, 0, static_cast<std::uint32_t>(before.size()));
        if (!before.empty()) {
            std::memcpy(model.block, before.data(), before.size());
        }
        const bool changed = edit_in_place(model);
        // Copied out before release gives up the model's block.
        const std::string expected(reinterpret_cast<const char*>(model.block), model.length);
        release(model);

        write_file(folder / "random.bin", before);
        rewrite_named(folder, "random.bin");
        ASSERT_EQ(read_file(folder / "random.bin"), changed ? expected : before)
            << "round " << round;
        ASSERT_EQ(run_statistics.files_changed, changed ? 1u : 0u) << "round " << round;
        ASSERT_EQ(run_statistics.io_errors, 0u) << "round " << round;
    }
}

}  // namespace
