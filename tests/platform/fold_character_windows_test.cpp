#include <gtest/gtest.h>

#include "platform/upper_byte.h"

namespace {

// The active ANSI code page's mapping (1252 here): letters with accents are
// upper-cased too, unlike on Linux.
TEST(upper_byte, maps_by_the_ansi_code_page) {
    struct Case {
        unsigned char byte;
        unsigned char upper;
    };
    const Case cases[] = {
        {'a', 'A'}, {'z', 'Z'}, {'A', 'A'}, {'1', '1'}, {0x00, 0x00},
        {0xE9, 0xC9},  // e acute
        {0xC9, 0xC9},  // E acute stays
        {0xD7, 0xD7},  // the multiplication sign is no letter
    };
    for (const Case& c : cases) {
        EXPECT_EQ(upper_byte(c.byte), c.upper) << "byte " << int{c.byte};
    }
}

}  // namespace
