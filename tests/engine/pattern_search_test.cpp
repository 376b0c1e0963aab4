#include "engine/pattern_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "fold_model.h"
#include "tests/engine/search_strings.h"

namespace {

// Whether the pattern occurs at `candidate`, compared as a whole by the model.
bool model_occurs_at(bool folded, const std::string& content, std::size_t candidate,
                     const std::string& pattern) {
    const auto* wanted = reinterpret_cast<const unsigned char*>(pattern.data());
    const auto* at = reinterpret_cast<const unsigned char*>(content.data()) + candidate;
    return folded ? model_folded_equal(at, wanted, pattern.size())
                  : std::memcmp(at, wanted, pattern.size()) == 0;
}

// Every start position in turn.
std::uint32_t model_search(bool folded, const std::string& content, std::uint32_t position,
                           const std::string& pattern) {
    for (std::size_t candidate = position; candidate + pattern.size() <= content.size();
         ++candidate) {
        if (model_occurs_at(folded, content, candidate, pattern)) {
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
        EXPECT_EQ(search_string(false, each.content, each.start, each.pattern), each.exact);
        EXPECT_EQ(search_string(true, each.content, each.start, each.pattern), each.folded);
    }
}

// Whether each start of the content begins an occurrence, by the model.
std::vector<bool> model_occurrences(bool folded, const std::string& content,
                                    const std::string& pattern) {
    std::vector<bool> starts(content.size(), false);
    for (std::size_t candidate = 0; candidate + pattern.size() <= content.size(); ++candidate) {
        starts[candidate] = model_occurs_at(folded, content, candidate, pattern);
    }
    return starts;
}

std::uint32_t next_start(const std::vector<bool>& starts, std::uint32_t position) {
    for (; position < starts.size(); ++position) {
        if (starts[position]) return position;
    }
    return NOT_FOUND;
}

// The occurrences from `start` on that do not overlap, each the first at or
// past the end of the one before it, by the model.
std::vector<std::uint32_t> model_each(const std::vector<bool>& starts, std::uint32_t start,
                                      std::size_t pattern_length) {
    std::vector<std::uint32_t> found;
    for (std::uint32_t at = next_start(starts, start); at != NOT_FOUND;
         at = next_start(starts, at + static_cast<std::uint32_t>(pattern_length))) {
        found.push_back(at);
    }
    return found;
}

// From `start` on, occurrence after occurrence (each next search one byte past
// the last found), as the search and as the model find them; and the
// occurrences that do not overlap, as one call of find_each finds them and a
// few at a time, so that a call also resumes where the last one stopped.
void expect_same_occurrences(bool folded, const std::string& content, std::uint32_t start,
                             const std::string& pattern) {
    const std::vector<bool> model = model_occurrences(folded, content, pattern);
    for (std::uint32_t position = start;;) {
        const std::uint32_t found = search_string(folded, content, position, pattern);
        ASSERT_EQ(found, next_start(model, position)) << "from " << position << " folded " << folded;
        if (found == NOT_FOUND) break;
        position = found + 1;
    }
    const std::vector<std::uint32_t> each = model_each(model, start, pattern.size());
    for (const std::uint32_t capacity : {1u, 3u, 1024u}) {
        ASSERT_EQ(search_each_string(folded, content, start, pattern, capacity), each)
            << "capacity " << capacity << " folded " << folded;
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
            ASSERT_EQ(search_string(folded, content, start, pattern),
                      model_search(folded, content, start, pattern))
                << "round " << round << " folded " << folded;
            if (round % 10 == 0) {
                SCOPED_TRACE("round " + std::to_string(round));
                expect_same_occurrences(folded, content, start, pattern);
            }
        }
    }
}

// Short patterns are compared in words rather than byte by byte, so every
// length up to past two words is tried over text of two letters, where most
// candidates agree with the pattern for a while and differ in one byte;
// half the patterns are cut from the content, so they occur.
TEST(pattern_search, agrees_with_plain_scan_at_every_short_length) {
    std::mt19937 random(20261226);
    auto letters = [&](std::size_t length) {
        std::string made;
        while (made.size() < length) made += random() % 2 == 0 ? 'a' : 'b';
        return made;
    };
    for (std::size_t length = 1; length <= 18; ++length) {
        for (int round = 0; round < 40; ++round) {
            const std::string content = letters(length + random() % 300);
            const std::size_t cut_at = random() % (content.size() - length + 1);
            const std::string pattern =
                round % 2 == 0 ? letters(length) : content.substr(cut_at, length);
            for (const bool folded : {false, true}) {
                SCOPED_TRACE("length " + std::to_string(length) + " round " +
                             std::to_string(round));
                expect_same_occurrences(folded, content, 0, pattern);
            }
        }
    }
}

// The text of each case form list, one form a piece: ASCII, letters of two to
// four bytes, the Kelvin sign beside k, Latin-1 bytes, lead and continuation
// bytes on their own, a sequence cut short, a zero byte.
const std::vector<std::vector<std::string>> kPieceForms = {
    {"a", "A"}, {"b", "B"}, {"x"}, {"\n"}, {"k", "K", "\xE2\x84\xAA"},
    {"\xC3\xA9", "\xC3\x89"}, {"\xCF\x83", "\xCF\x82", "\xCE\xA3"}, {"\xD1\x84", "\xD0\xA4"},
    {"\xEF\xBD\x81", "\xEF\xBC\xA1"}, {"\xF0\x90\x90\xA8", "\xF0\x90\x90\x80"},
    {"\xE9", "\xC9"}, {"\xC3"}, {"\xA9"}, {"\x84"}, {"\xEF\xBD"}, {std::string(1, '\0')}};

struct Periodic {
    std::mt19937& random;
    std::vector<std::size_t> unit;  // pieces repeated
    std::size_t breaker;            // the piece that breaks the period
    unsigned other_form_in;         // 1 in this many pieces takes another form

    std::string piece(std::size_t which) {
        const std::vector<std::string>& forms = kPieceForms[which];
        return forms[random() % other_form_in == 0 ? random() % forms.size() : 0];
    }
    std::string units(std::size_t count) {
        std::string made;
        for (std::size_t n = 0; n < count; ++n) {
            for (const std::size_t each : unit) made += piece(each);
        }
        return made;
    }
};

// Up to three bytes off each end, so that sequences are cut at both ends.
std::string cut_ends(std::mt19937& random, const std::string& text) {
    const std::size_t front = std::min<std::size_t>(random() % 4, text.size() - 1);
    const std::size_t back = std::min<std::size_t>(random() % 4, text.size() - 1 - front);
    return text.substr(front, text.size() - front - back);
}

// Periodic patterns over periodic content, where the plain scan compares most
// candidates at length (the pattern's period broken once in its middle, the
// content's rarely): the search must still find what the plain scan finds, in
// long calls that give up the plain scan for the linear matcher and in short
// ones that do not.
TEST(pattern_search, agrees_with_plain_scan_on_periodic_inputs) {
    std::mt19937 random(20261225);
    for (int round = 0; round < 400; ++round) {
        Periodic text{random, {}, random() % kPieceForms.size(), static_cast<unsigned>(1 + random() % 8)};
        // Mostly from the first pieces, so that units repeat letters.
        for (std::size_t n = 1 + random() % 3; n > 0; --n) {
            text.unit.push_back(random() % (random() % 2 ? 6 : kPieceForms.size()));
        }
        const std::size_t half = 1 + random() % 40;
        std::string pattern = text.units(half);
        if (random() % 3 != 0) pattern += text.piece(text.breaker) + text.units(half);
        pattern = cut_ends(random, pattern);
        std::string content;
        for (std::size_t target = 200 + random() % 2500; content.size() < target;) {
            content += random() % 50 == 0 ? text.piece(text.breaker) : text.units(1);
        }
        content = cut_ends(random, content);
        const auto start = static_cast<std::uint32_t>(random() % (content.size() / 4 + 1));
        for (const bool folded : {false, true}) {
            SCOPED_TRACE("round " + std::to_string(round));
            expect_same_occurrences(folded, content, start, pattern);
        }
    }
}

// The worst cases of the plain scan: a long run broken once in the pattern's
// middle, over content that is the run; with one-byte and with longer
// characters, a pattern that begins inside a character, and an occurrence
// at the very end.
TEST(pattern_search, agrees_with_plain_scan_on_worst_cases) {
    auto times = [](const std::string& piece, std::size_t count) {
        std::string made;
        for (std::size_t n = 0; n < count; ++n) made += piece;
        return made;
    };
    // Kelvin signs, the first cut short at its start, broken by a fullwidth a,
    // and one more cut short at its end.
    const std::string occurs_inside =
        "\x84\xAA" + times("\xE2\x84\xAA", 200) + "\xEF\xBD\x81" + times("\xE2\x84\xAA", 200) +
        "\xE2\x84";
    // The content's last letter is cut short by its end.
    const std::string end_cut_short = "\xD0\xA4" + times("\xCF\x82", 150) + "\xCF";
    struct WorstCase {
        const char* shows;
        std::string content;
        std::string pattern;
    };
    const WorstCase cases[] = {
        {"a run broken by b", times("a", 5000), times("a", 300) + "b" + times("a", 300)},
        {"found at the end", times("a", 5000) + "b" + times("a", 300),
         times("a", 300) + "b" + times("a", 300)},
        {"in other case", times("aA", 2500) + "B" + times("Aa", 150),
         times("a", 300) + "b" + times("a", 300)},
        {"letters of two bytes", times("\xC3\xA9\xC3\x89", 1200) + "\xD0\xA4" + times("\xC3\xA9", 150),
         times("\xC3\xA9", 150) + "\xD1\x84" + times("\xC3\x89", 150)},
        {"beginning inside a letter", times("\xE2\x84\xAA", 1500) + "\xE2" + occurs_inside,
         occurs_inside},
        {"continuation bytes before one letter", times("\xA9", 3000) + "\xC3\x89",
         times("\xA9", 300) + "\xC3\xA9"},
        {"a letter of four bytes cut short by the pattern's end",
         times("\xF0\x90\x90\xA8", 1000) + "\xD0\xA4" + times("\xF0\x90\x90\x80", 151),
         times("\xF0\x90\x90\xA8", 150) + "\xD1\x84" + times("\xF0\x90\x90\xA8", 150) + "\xF0\x90\x90"},
        {"ending on a letter cut short", times("\xCF\x83\xCF\x82", 1500) + end_cut_short,
         times("\xCE\xA3", 150) + "\xD1\x84" + times("\xCE\xA3", 150) + "\xCF"},
    };
    for (const WorstCase& each : cases) {
        SCOPED_TRACE(each.shows);
        for (const bool folded : {false, true}) {
            expect_same_occurrences(folded, each.content, 0, each.pattern);
        }
    }
}

}  // namespace
