#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "batch/run.h"

namespace {

struct MaskCase {
    const char* name;
    const char* mask;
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

TEST(match_mask, holds_every_documented_case) {
    const MaskCase cases[] = {
        {"readme.txt", "*.txt", 1},      {"README.TXT", "*.txt", 0},
        {"readme.txtold", "*.txt", 1},   {"readme.tx", "*.txt", 0},
        {"a.b.txt", "*.txt", 0},         {"archive.tar.gz", "*.gz", 0},
        {"archive.tar.gz", "*.tar", 1},  {"makefile", "*.txt", 0},
        {"anything", "*.*", 1},          {".profile", "*.*", 1},
        {".profile", "*", 0},            {"abc", "*x*", 1},
        {"test.txt", "test", 1},         {"tes", "test", 0},
        {"abc", "abc.*", 1},             {"abc", "abc???", 1},
        {"ab.c", "???.c", 1},            {"ab.c", "abc.c", 0},
        {"ab.c", "a*", 1},               {"a.b", "a*", 0},
        {"data1.csv", "data?.csv", 1},   {"data.csv", "data?.csv", 1},
        {"data12.csv", "data?.csv", 0},  {"x.txt", "*.t?t", 1},
        {"xy.txt", "?.txt", 0},          {"file", "*x", 0},
        {"f.", "*.", 1},                 {"x.html", "*.htm", 1},
        {"x.htm", "*.html", 0},          {"readme.txt", "readme*", 0},
        {"readme.txt", "read*", 1},      {"a.b", "a?b", 0},
        {"a.txt", "*?txt", 1},           {"data.tar.gz", "data.*.gz", 1},
    };
    expect_cases(cases, std::size(cases));
}

// A star that eats the rest of the name leaves the name used up, and the rest
// of the mask then passes when it holds only '.', '?' and '*'.
TEST(match_mask, star_at_the_end_of_the_name_leaves_the_rest_of_the_mask_to_decide) {
    const MaskCase cases[] = {
        {"f", "*.", 1},        {"f", "*?", 1},      {"f", "*.?.", 1},
        {"f", "*.x", 0},        {"f", "*x", 0},      {"ab", "a*", 1},
        {"ab", "a*.c", 0},     {"a.bc", "a.*?", 1}, {"a.bc", "a.*d", 0},
    };
    expect_cases(cases, std::size(cases));
}

TEST(match_mask, follows_the_shortcut_dot_and_compare_rules) {
    const MaskCase cases[] = {
        // Star, any one character, star: every name, dot names included.
        {".x", "*a*", 1},
        {"b", "*a*x", 1},
        // Two characters are no shortcut; nor is a star in the second place.
        {".x", "**", 0},
        {".x", "**x", 0},
        // '?' may stand for nothing in front of the name's dot, but a dot of
        // the name needs a dot in the mask.
        {"a.c", "a???.c", 1},
        {"a.c", "a??", 0},
        {"a.c", "a?", 0},
        // Comparison is by byte: no case folding, high bytes as they are.
        {"A", "a", 0},
        {"\xe9t\xe9.txt", "\xe9*.txt", 1},
        {"\xe9t\xe9.txt", "\xc9*.txt", 0},
        // Name used up in front of the mask: only wildcards may be left.
        {"abc", "abc.?*", 1},
        {"abc", "abc.d", 0},
        // The mask only has to match a beginning of the name.
        {"test.txt.bak", "test.txt", 1},
        {"a", "a", 1},
    };
    expect_cases(cases, std::size(cases));
}

// Names and masks of 259 bytes, the longest a field or a listing gives, run
// to their terminators without a read past them.
TEST(match_mask, reads_neither_string_past_its_terminator) {
    const std::string long_stem(255, 'n');
    const std::string name = long_stem + ".txt";
    EXPECT_EQ(name.size(), 259u);
    EXPECT_EQ(match_exact_copies(name, "*.txt"), 1);
    EXPECT_EQ(match_exact_copies(name, "*.txx"), 0);
    EXPECT_EQ(match_exact_copies(name, name), 1);
    EXPECT_EQ(match_exact_copies(name, std::string(259, '?')), 0);
    EXPECT_EQ(match_exact_copies(name, std::string(255, '?') + ".???"), 1);
    EXPECT_EQ(match_exact_copies(std::string(259, 'n'), std::string(258, '?') + "*"), 1);
    EXPECT_EQ(match_exact_copies(std::string(259, 'n'), "*" + std::string(258, '.')), 1);
    EXPECT_EQ(match_exact_copies(std::string(259, 'n'), std::string(258, 'n') + "x"), 0);
    EXPECT_EQ(match_exact_copies("n", std::string(259, '*')), 1);
    EXPECT_EQ(match_exact_copies("n", "*"), 1);
}
