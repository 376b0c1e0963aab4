/*
 * Checks opening a gap in and erasing from a ContentBuffer. A table of cases runs each edit on a
 * freshly built buffer and compares the bytes with the expected text, masking gap bytes whose
 * value is unspecified. A separate test claims a huge length to reach the refusal to grow without
 * allocating gigabytes.
 */
#include "engine/content_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

ContentBuffer buffer_of(const std::string& bytes) {
    ContentBuffer content;
    // Empty input keeps the default block, since malloc(0) may return a non-null pointer and break
    // the rule that block is null exactly when length is 0.
    if (!bytes.empty()) {
        content.block = static_cast<unsigned char*>(std::malloc(bytes.size()));
        std::memcpy(content.block, bytes.data(), bytes.size());
        content.length = static_cast<std::uint32_t>(bytes.size());
    }
    return content;
}

// The content with every byte where `expected` has '?' (the gap's leftovers,
// meaningless until filled) shown as '?'.
std::string shown(const ContentBuffer& content, const std::string& expected) {
    std::string bytes(reinterpret_cast<const char*>(content.block), content.length);
    // Stops at the shorter of the two, so a wrong length still fails the comparison.
    for (std::size_t i = 0; i < bytes.size() && i < expected.size(); ++i) {
        if (expected[i] == '?') {
            bytes[i] = '?';
        }
    }
    return bytes;
}

struct BufferCase {
    const char* shows;
    std::string before;
    bool gap;  // open_gap, else erase
    std::uint32_t position;
    std::uint32_t byte_count;
    std::string after;  // '?': a gap byte of any value
};

TEST(content_buffer, edits_as_described) {
    using namespace std::string_literals;
    // The s suffix keeps embedded zeros: without it "ab\0\0" would convert to just "ab".
    const BufferCase cases[] = {
        {"gap in an empty buffer is zero bytes", "", true, 0, 3, "\0\0\0"s},
        {"gap in an empty buffer ignores position", "", true, 7, 2, "\0\0"s},
        {"gap at the length appends zeros", "ab", true, 2, 2, "ab\0\0"s},
        {"gap past the length changes nothing", "ab", true, 3, 2, "ab"},
        {"gap at the front moves all up", "abc", true, 0, 2, "??abc"},
        {"gap inside moves the tail up", "abcd", true, 1, 3, "a???bcd"},
        {"empty gap changes nothing", "abc", true, 1, 0, "abc"},
        {"erase at the front", "abcd", false, 0, 2, "cd"},
        {"erase inside closes up", "abcde", false, 1, 3, "ae"},
        {"erase to the end", "abcd", false, 2, 2, "ab"},
        {"erase everything", "abcd", false, 0, 4, ""},
        {"erase at the length changes nothing", "ab", false, 2, 1, "ab"},
        {"erase past the length changes nothing", "ab", false, 5, 1, "ab"},
        {"erase in an empty buffer changes nothing", "", false, 0, 1, ""},
    };
    for (const BufferCase& each : cases) {
        SCOPED_TRACE(each.shows);
        ContentBuffer content = buffer_of(each.before);
        if (each.gap) {
            // A gap that changes nothing still succeeds: position 3 in "ab" returns true.
            EXPECT_TRUE(open_gap(content, each.position, each.byte_count));
        } else {
            erase(content, each.position, each.byte_count);
        }
        EXPECT_EQ(shown(content, each.after), each.after);
        // Erasing all four bytes of "abcd" must therefore leave a null block too.
        EXPECT_EQ(content.block == nullptr, content.length == 0);
        release(content);
    }
}

TEST(content_buffer, refuses_growth_to_four_gibibytes_and_keeps_content) {
    // The length is only claimed: the refusal must come before any memory
    // is asked for or any byte moved.
    ContentBuffer content = buffer_of("abcdefgh");
    // Four more bytes would make exactly 2^32, which wraps to 0 in 32 bits.
    content.length = UINT32_MAX - 3;
    EXPECT_FALSE(open_gap(content, 0, 4));
    EXPECT_FALSE(open_gap(content, content.length, 4));
    EXPECT_EQ(content.length, UINT32_MAX - 3);
    EXPECT_EQ(std::memcmp(content.block, "abcdefgh", 8), 0);
    // Restores the real size before the buffer is released.
    content.length = 8;
    release(content);
}

}  // namespace
