// Case-folded search on Linux, where a character is a well-formed UTF-8
// sequence folded by Unicode's simple case folding.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/pattern_search.h"
#include "tests/engine/search_strings.h"

namespace {

// One search of `content` for `pattern`, with folding on, from offset 0.
struct FoldCase {
    const char* shows;
    std::string content;
    std::string pattern;
    // A byte offset, not a count of characters, or NOT_FOUND. A two-byte letter before the match
    // would add two.
    std::uint32_t found;
};

TEST(utf8_folding, folds_letters_of_every_length_and_nothing_else) {
    // Every pair expected to fold has the same number of bytes on both sides, even where the lead
    // bytes differ. The Kelvin sign takes three bytes and "k" one, long s two and "s" one, so
    // those are expected not to match. In the case "inside a letter bytes match themselves" the
    // match begins at 1, on the second byte of a letter: that byte equals itself and only the "x"
    // after it folds.
    const FoldCase cases[] = {
        // Pairs that fold.
        {"Latin-1 supplement", "M\xC3\x9CLLER", "m\xC3\xBCller", 0},
        {"y with diaeresis: lead bytes differ", "\xC5\xB8", "\xC3\xBF", 0},
        {"Latin Extended-A", "\xC5\x90", "\xC5\x91", 0},
        {"Greek final sigma and capital", "\xCE\xA3", "\xCF\x82", 0},
        {"Greek sigma and final sigma", "\xCF\x82", "\xCF\x83", 0},
        {"Cyrillic ef: lead bytes differ", "x\xD0\xA4", "\xD1\x84", 1},
        {"Cyrillic io: lead bytes differ", "\xD0\x81", "\xD1\x91", 0},
        {"Cyrillic word", "\xD0\x94\xD0\x9E\xD0\x9C", "\xD0\xB4\xD0\xBE\xD0\xBC", 0},
        {"Armenian", "\xD4\xB1", "\xD5\xA1", 0},
        {"Vietnamese, three bytes", "\xE1\xBA\xA0", "\xE1\xBA\xA1", 0},
        {"fullwidth letters", "\xEF\xBC\xA1", "\xEF\xBD\x81", 0},
        {"Deseret, four bytes", "\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", 0},
        {"a lone lead byte beside folded ASCII", "\xC3X", "\xC3x", 0},
        // Pairs that do not fold.
        {"accents are not case", "e \xC3\xA8", "\xC3\xA9", NOT_FOUND},
        {"dotless i and I differ in length", "I", "\xC4\xB1", NOT_FOUND},
        {"dotless i and i", "i", "\xC4\xB1", NOT_FOUND},
        {"Kelvin sign and k", "k K", "\xE2\x84\xAA", NOT_FOUND},
        {"long s and s", "s S", "\xC5\xBF", NOT_FOUND},
        {"long s and s inside a word", "xsSy", "x\xC5\xBFy", NOT_FOUND},
        {"capital sharp s and sharp s", "\xC3\x9F", "\xE1\xBA\x9E", NOT_FOUND},
        {"no one-to-many folding", "SS ss", "\xC3\x9F", NOT_FOUND},
        {"Latin-1 bytes match only themselves", "\xC9", "\xE9", NOT_FOUND},
        {"a Latin-1 byte is not the UTF-8 letter", "\xC3\xA9", "\xE9", NOT_FOUND},
        {"overlong forms are bytes", "\xC1\x81", "\xC1\xA1", NOT_FOUND},
        {"encoded surrogates are bytes", "\xED\xA0\x81", "\xED\xA0\xA1", NOT_FOUND},
        {"a sequence cut off by the end", "\xD0", "\xD1", NOT_FOUND},
        {"a cut-off sequence matches itself", "x\xD0", "X\xD0", 0},
        // A candidate's characters are judged from its own bytes: one that
        // begins inside a letter starts with bytes that match only themselves.
        {"inside a letter bytes match themselves", "\xD0\xA4x", "\xA4X", 1},
        {"inside a letter nothing folds", "\xE1\xBA\xA1", "\xBA\xA0", NOT_FOUND},
    };
    for (const FoldCase& each : cases) {
        SCOPED_TRACE(each.shows);
        EXPECT_EQ(search_string(true, each.content, 0, each.pattern), each.found);
        // With equal sizes the only possible match is at 0, so swapping content and pattern must
        // give the same answer. With unequal sizes the swap would look for the longer text in the
        // shorter one and never find it.
        if (each.content.size() == each.pattern.size()) {
            EXPECT_EQ(search_string(true, each.pattern, 0, each.content), each.found) << "the other way round";
        }
    }
}

}  // namespace
