#include "engine/pattern_search.h"

#include <array>
#include <cstring>

#include "platform/upper_byte.h"

namespace {

using FoldTable = std::array<unsigned char, 256>;

// The system's mapping asked once per byte value, so the scan costs a table
// look-up per byte instead of a call.
const FoldTable& fold_table() {
    static const FoldTable table = [] {
        FoldTable filled{};
        for (unsigned value = 0; value < 256; ++value) {
            filled[value] = upper_byte(static_cast<unsigned char>(value));
        }
        return filled;
    }();
    return table;
}

bool tail_matches_folded(const FoldTable& fold, const unsigned char* at,
                         const unsigned char* pattern, std::uint32_t pattern_length) {
    for (std::uint32_t i = 1; i < pattern_length; ++i) {
        if (fold[at[i]] != fold[pattern[i]]) {
            return false;
        }
    }
    return true;
}

// The next byte at or after `from` (and before `end`) equal to `wanted`, or
// `end`.
const unsigned char* next_byte(const unsigned char* from, const unsigned char* end,
                               unsigned char wanted) {
    const void* hit = std::memchr(from, wanted, static_cast<std::size_t>(end - from));
    return hit != nullptr ? static_cast<const unsigned char*>(hit) : end;
}

// The byte values that fold to the same byte as `first`: the only values a
// candidate may start with. More than two happens only with unusual mappings.
struct FirstBytes {
    unsigned char values[2] = {0, 0};
    unsigned count = 0;  // 3 means "more than two"
};

FirstBytes bytes_folding_like(const FoldTable& fold, unsigned char first) {
    FirstBytes found;
    for (unsigned value = 0; value < 256; ++value) {
        if (fold[value] != fold[first]) {
            continue;
        }
        if (found.count == 2) {
            found.count = 3;
            break;
        }
        found.values[found.count++] = static_cast<unsigned char>(value);
    }
    return found;
}

// Worked out once for every first byte, as the scan is called once per
// occurrence.
const FirstBytes& first_bytes_for(unsigned char first) {
    static const std::array<FirstBytes, 256> table = [] {
        std::array<FirstBytes, 256> filled{};
        for (unsigned value = 0; value < 256; ++value) {
            filled[value] = bytes_folding_like(fold_table(), static_cast<unsigned char>(value));
        }
        return filled;
    }();
    return table[first];
}

}  // namespace

void find_exact(const unsigned char* content, std::uint32_t content_length,
                std::uint32_t& position, const unsigned char* pattern,
                std::uint32_t pattern_length) {
    if (position > content_length || content_length - position < pattern_length) {
        position = NOT_FOUND;
        return;
    }
    // One past the last start at which the pattern still fits.
    const unsigned char* starts_end = content + (content_length - pattern_length) + 1;
    const unsigned char* candidate = content + position;
    while (candidate < starts_end) {
        candidate = next_byte(candidate, starts_end, pattern[0]);
        if (candidate == starts_end) {
            break;
        }
        if (std::memcmp(candidate + 1, pattern + 1, pattern_length - 1) == 0) {
            position = static_cast<std::uint32_t>(candidate - content);
            return;
        }
        ++candidate;
    }
    position = NOT_FOUND;
}

void find_folded(const unsigned char* content, std::uint32_t content_length,
                 std::uint32_t& position, const unsigned char* pattern,
                 std::uint32_t pattern_length) {
    if (position > content_length || content_length - position < pattern_length) {
        position = NOT_FOUND;
        return;
    }
    const FoldTable& fold = fold_table();
    const unsigned char* starts_end = content + (content_length - pattern_length) + 1;
    const FirstBytes& first = first_bytes_for(pattern[0]);
    const unsigned char* candidate = content + position;

    if (first.count == 3) {
        for (; candidate < starts_end; ++candidate) {
            if (fold[*candidate] == fold[pattern[0]] &&
                tail_matches_folded(fold, candidate, pattern, pattern_length)) {
                position = static_cast<std::uint32_t>(candidate - content);
                return;
            }
        }
        position = NOT_FOUND;
        return;
    }

    // Keep the next place of each possible first byte and take the nearer
    // one, so every candidate is still met in order, left to right.
    const unsigned char* next_a = next_byte(candidate, starts_end, first.values[0]);
    const unsigned char* next_b =
        first.count == 2 ? next_byte(candidate, starts_end, first.values[1]) : starts_end;
    while (next_a != starts_end || next_b != starts_end) {
        const bool take_a = next_a < next_b;
        candidate = take_a ? next_a : next_b;
        if (tail_matches_folded(fold, candidate, pattern, pattern_length)) {
            position = static_cast<std::uint32_t>(candidate - content);
            return;
        }
        if (take_a) {
            next_a = next_byte(candidate + 1, starts_end, first.values[0]);
        } else {
            next_b = next_byte(candidate + 1, starts_end, first.values[1]);
        }
    }
    position = NOT_FOUND;
}
