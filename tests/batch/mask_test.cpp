#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "batch/run.h"

namespace {

struct MaskCase {
    std::string name;
    std::string mask;
    int expected;
};

// Each string gets a heap block of exactly its length and terminator, so the
// address sanitizer sees any read past either terminator.
int match_exact_copies(const std::string& name, const std::string& mask) {
    auto name_copy = std::make_unique<char[]>(name.size() + 1);
    auto mask_copy = std::make_unique<char[]>(mask.size() + 1);
    std::memcpy(name_copy.get(), name.c_str(), name.size() + 1);
    std::memcpy(mask_copy.get(), mask.c_str(), mask.size() + 1);
    return match_mask(name_copy.get(), mask_copy.get());
}

void expect_cases(const MaskCase* cases, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
        EXPECT_EQ(match_exact_copies(cases[k].name, cases[k].mask), cases[k].expected)
            << "name '" << cases[k].name << "', mask '" << cases[k].mask << "'";
    }
}

}  // namespace

// Star, any one character, star: every name, dot names included.
TEST(match_mask, star_any_character_star_takes_every_name) {
    const MaskCase cases[] = {
        {"anything", "*.*", 1}, {".profile", "*.*", 1}, {"abc", "*x*", 1}, {".x", "*a*", 1},
        {"b", "*a*x", 1},
        // Two characters are no shortcut; nor is a star in the second place.
        {".x", "**", 0},        {".x", "**x", 0},
    };
    expect_cases(cases, std::size(cases));
}

// '?' may stand for nothing in front of the name's dot, but a dot of the name
// needs a dot in the mask.
TEST(match_mask, a_dot_of_the_name_needs_a_dot_of_the_mask) {
    const MaskCase cases[] = {
        {"data.csv", "data?.csv", 1}, {"a.c", "a???.c", 1},   {"a.c", "a??", 0},
        {"a.c", "a?", 0},             {"ab.c", "abc.c", 0},   {"a.b", "a?b", 0},
        {"a.b", "a*", 0},             {"readme.txt", "readme*", 0},
        {".profile", "*", 0},
    };
    expect_cases(cases, std::size(cases));
}

// A star stops at the next dot of the name; a final star takes the rest.
TEST(match_mask, a_star_consumes_the_name_up_to_its_next_dot) {
    const MaskCase cases[] = {
        {"readme.txt", "*.txt", 1},      {"a.b.txt", "*.txt", 0},   {"archive.tar.gz", "*.gz", 0},
        {"archive.tar.gz", "*.tar", 1},  {"data.tar.gz", "data.*.gz", 1},
        {"x.txt", "*.t?t", 1},           {"a.txt", "*?txt", 1},     {"ab.c", "a*", 1},
        {"readme.txt", "read*", 1},      {"\xe9t\xe9.txt", "\xe9*.txt", 1},
    };
    expect_cases(cases, std::size(cases));
}

// A star that eats the rest of the name leaves the name used up, and the rest
// of the mask then passes when it holds only '.', '?' and '*'.
TEST(match_mask, a_star_at_the_end_of_the_name_leaves_the_rest_of_the_mask_to_decide) {
    const MaskCase cases[] = {
        {"f", "*.", 1},        {"f", "*?", 1},      {"f", "*.?.", 1},    {"f.", "*.", 1},
        {"f", "*.x", 0},       {"f", "*x", 0},      {"file", "*x", 0},   {"makefile", "*.txt", 0},
        {"ab", "a*", 1},       {"ab", "a*.c", 0},   {"a.bc", "a.*?", 1}, {"a.bc", "a.*d", 0},
    };
    expect_cases(cases, std::size(cases));
}

// '?' takes any one byte; other bytes compare exactly: no case folding, high
// bytes as they are.
TEST(match_mask, other_characters_compare_byte_for_byte) {
    const MaskCase cases[] = {
        {"README.TXT", "*.txt", 0},   {"A", "a", 0},               {"\xe9t\xe9.txt", "\xc9*.txt", 0},
        {"ab.c", "???.c", 1},         {"data1.csv", "data?.csv", 1}, {"data12.csv", "data?.csv", 0},
        {"xy.txt", "?.txt", 0},
    };
    expect_cases(cases, std::size(cases));
}

// The mask only has to match a beginning of the name.
TEST(match_mask, a_mask_used_up_matches_a_beginning_of_the_name) {
    const MaskCase cases[] = {
        {"readme.txtold", "*.txt", 1}, {"test.txt", "test", 1},         {"x.html", "*.htm", 1},
        {"test.txt.bak", "test.txt", 1}, {"a", "a", 1},
    };
    expect_cases(cases, std::size(cases));
}

// The name used up in front of the mask: only wildcards may be left.
TEST(match_mask, a_name_used_up_leaves_only_wildcards_to_pass) {
    const MaskCase cases[] = {
        {"abc", "abc.*", 1},      {"abc", "abc???", 1}, {"abc", "abc.?*", 1}, {"abc", "abc.d", 0},
        {"tes", "test", 0},       {"readme.tx", "*.txt", 0}, {"x.htm", "*.html", 0},
    };
    expect_cases(cases, std::size(cases));
}

// Names and masks of 259 bytes, the longest a field or a listing gives, run
// to their terminators without a read past them.
TEST(match_mask, reads_neither_string_past_its_terminator) {
    const std::string name = std::string(255, 'n') + ".txt";
    const std::string stem(259, 'n');
    ASSERT_EQ(name.size(), 259u);
    const MaskCase cases[] = {
        {name, "*.txt", 1},
        {name, "*.txx", 0},
        {name, name, 1},
        {name, std::string(259, '?'), 0},
        {name, std::string(255, '?') + ".???", 1},
        {stem, std::string(258, '?') + "*", 1},
        {stem, "*" + std::string(258, '.'), 1},
        {stem, std::string(258, 'n') + "x", 0},
        {"n", std::string(259, '*'), 1},
        {"n", "*", 1},
    };
    expect_cases(cases, std::size(cases));
}
