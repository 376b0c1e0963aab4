#include <gtest/gtest.h>

#include "platform/fold_character.h"

namespace {

// The active ANSI code page's mapping (1252 here): every character is one
// byte, and letters with accents are upper-cased too.
TEST(fold_character, upper_cases_by_the_ansi_code_page) {
    struct Case {
        unsigned char byte;
        unsigned char key;
    };
    const Case cases[] = {
        {'a', 'A'}, {'z', 'Z'}, {'A', 'A'}, {'1', '1'}, {0x00, 0x00},
        {0xE9, 0xC9},  // e acute
        {0xC9, 0xC9},  // E acute stays
        {0xD7, 0xD7},  // the multiplication sign is no letter
    };
    for (const Case& c : cases) {
        const FoldedCharacter folded = fold_character(&c.byte, 4);
        EXPECT_EQ(folded.key, c.key) << "byte " << int{c.byte};
        EXPECT_EQ(folded.length, 1u) << "byte " << int{c.byte};
    }
}

TEST(fold_character, forms_are_the_bytes_upper_cased_alike) {
    CharacterBytes forms[4];
    const unsigned char e_acute = 0xE9;
    ASSERT_EQ(character_forms(fold_character(&e_acute, 1), forms, 4), 2u);
    EXPECT_EQ(forms[0][0], 0xC9);
    EXPECT_EQ(forms[1][0], 0xE9);
}

}  // namespace
