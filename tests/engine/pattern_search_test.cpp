#include "engine/pattern_search.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "fold_model.h"

namespace {

std::uint32_t search(bool folded, const std::string& content, std::uint32_t position,
                     const std::string& pattern) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(content.data());
    const auto* wanted = reinterpret_cast<const unsigned char*>(pattern.data());
    const auto length = static_cast<std::uint32_t>(content.size());
    const auto pattern_length = static_cast<std::uint32_t>(pattern.size());
    if (folded) {
        find_folded(bytes, length, position, wanted, pattern_length);
    } else {
        find_exact(bytes, length, position, wanted, pattern_length);
    }
    return position;
}

// Every start position in turn, each compared as a whole by the model.
std::uint32_t model_search(bool folded, const std::string& content, std::uint32_t position,
                           const std::string& pattern) {
    const auto* wanted = reinterpret_cast<const unsigned char*>(pattern.data());
    for (std::size_t candidate = position; candidate + pattern.size() <= content.size();
         ++candidate) {
        const auto* at = reinterpret_cast<const unsigned char*>(content.data()) + candidate;
        if (folded ? model_folded_equal(at, wanted, pattern.size())
                   : std::memcmp(at, wanted, pattern.size()) == 0) {
            return static_cast<std::uint32_t>(candidate);
        }
    }
    return NOT_FOUND;
}

struct SearchCase {
    const char* shows;
    std::string content;
    std::uint32_t start;
    std::string pattern;
    std::uint32_t exact;
    std::uint32_t folded;
};

TEST(pattern_search, finds_first_occurrence_at_or_after_start) {
    using namespace std::string_literals;
    const SearchCase cases[] = {
        {"pattern longer than the rest", "abc", 1, "abc", NOT_FOUND, NOT_FOUND},
        {"pattern ending at the last byte", "xxabc", 0, "abc", 2, 2},
        {"folding finds other case", "xABCx", 0, "abc", NOT_FOUND, 1},
        {"overlapping candidates: first wins", "aaa", 0, "aa", 0, 0},
        {"start at the length", "abc", 3, "c", NOT_FOUND, NOT_FOUND},
        {"start skips earlier occurrences", "abcabc", 1, "abc", 3, 3},
        {"empty content", "", 0, "a", NOT_FOUND, NOT_FOUND},
        {"first byte everywhere, tail late", "aaaab", 0, "ab", 3, 3},
        {"upper case first byte before lower", "Ab ab", 0, "ab", 3, 0},
        {"lower case first byte before upper", "ab AB", 1, "AB", 3, 3},
        {"zero bytes compare as bytes", "a\0b\0c"s, 0, "b\0c"s, 2, 2},
        {"line breaks must be the same bytes", "a\nb a\r\nb", 0, "a\r\nb", 4, 4},
        {"bytes above 0x7F match themselves", "x\xC3\xA9", 0, "\xC3\xA9", 1, 1},
        {"signs are not letters", "[{", 0, "{", 1, 1},
    };
    for (const SearchCase& each : cases) {
        SCOPED_TRACE(each.shows);
        EXPECT_EQ(search(false, each.content, each.start, each.pattern), each.exact);
        EXPECT_EQ(search(true, each.content, each.start, each.pattern), each.folded);
    }
}

// The scan must meet every candidate the plain scan meets, in the same order:
// in short dense contents, in long sparse ones, and in dense ones long enough
// to be scanned many candidates at a time. The pieces mix ASCII, letters of
// two to four bytes in both cases (Greek sigma has three forms, theta four),
// letters whose folds are shorter (long s, Kelvin sign),
// lead and continuation bytes on their own, and Latin-1 bytes.
TEST(pattern_search, agrees_with_plain_scan_on_random_inputs) {
    const std::string pieces[] = {
        "a", "b", "A", "B", "\r", "\n", std::string(1, '\0'), "\xC3\xA9", "\xC3\x89",
        "\xD1\x84", "\xD0\xA4", "\xCF\x83", "\xCF\x82", "\xCE\xA3", "\xCE\xB8",
        "\xCF\x91", "\xCF\xB4", "\xEF\xBD\x81", "\xEF\xBC\xA1", "\xF0\x90\x90\x80",
        "\xF0\x90\x90\xA8", "s", "k", "\xC5\xBF", "\xE2\x84\xAA", "\xC3", "\xD0", "\xA9", "\x84", "\xE9", "\xC9", "\xEF\xBD"};
    std::mt19937 random(20261222);
    auto pick = [&](std::size_t length, unsigned sparseness) {
        std::string made;
        while (made.size() < length) {
            made += random() % sparseness == 0 ? pieces[random() % std::size(pieces)] : "x";
        }
        return made;
    };
    for (int round = 0; round < 20000; ++round) {
        const std::string content = round % 10 == 0   ? pick(random() % 3000, 400)
                                    : round % 10 == 5 ? pick(random() % 200, 1)
                                                      : pick(random() % 24, 1);
        const std::string pattern = pick(1 + random() % 3, 1);
        const auto start = static_cast<std::uint32_t>(random() % (content.size() + 1));
        for (const bool folded : {false, true}) {
            ASSERT_EQ(search(folded, content, start, pattern),
                      model_search(folded, content, start, pattern))
                << "round " << round << " folded " << folded;
        }
    }
}

}  // namespace
