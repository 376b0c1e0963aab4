/*
 * Checks the report's numbers and wording character for character, from zero counts up to the
 * largest values.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "batch/run.h"

TEST(format_count, writes_plain_decimal_digits) {
    // Zero must still give one digit, 10 and 100 must keep their trailing zeros, and the last
    // value is the largest that 64 bits hold.
    const struct {
        std::uint64_t value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {7, "7"},
        {10, "10"},
        {100, "100"},
        {1000000, "1000000"},
        {4294967295u, "4294967295"},
        {10000000000000000000ull, "10000000000000000000"},
        {18446744073709551615ull, "18446744073709551615"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_count(c.value), c.text);
    }
}

TEST(build_report, words_the_three_counts_without_spaces) {
    EXPECT_EQ(build_report(RunStatistics{12, 3, 0}),
              "Files by mask:12\nFiles changed:3\nErors I/O:0");
    EXPECT_EQ(build_report(RunStatistics{0, 0, 0}),
              "Files by mask:0\nFiles changed:0\nErors I/O:0");
    // Counts of 4294967295, the largest 32-bit value, must not come out negative or cut.
    EXPECT_EQ(build_report(RunStatistics{4294967295u, 1, 4294967295u}),
              "Files by mask:4294967295\nFiles changed:1\nErors I/O:4294967295");
}
