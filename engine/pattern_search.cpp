#include "engine/pattern_search.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "platform/upper_byte.h"

namespace {

using FoldTable = std::array<unsigned char, 256>;

constexpr std::ptrdiff_t kJumpWindow = 512;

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

bool tail_matches_exact(const unsigned char* at, const unsigned char* pattern,
                        std::uint32_t pattern_length) {
    for (std::uint32_t i = 1; i < pattern_length; ++i) {
        if (at[i] != pattern[i]) {
            return false;
        }
    }
    return true;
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
    const unsigned char first = pattern[0];
    for (const unsigned char* candidate = content + position; candidate < starts_end;
         ++candidate) {
        // Jump over bytes that cannot start an occurrence; where they can,
        // byte after byte, test each in place.
        if (*candidate != first) {
            candidate = next_byte(candidate + 1, starts_end, first);
            if (candidate == starts_end) {
                break;
            }
        }
        if (tail_matches_exact(candidate, pattern, pattern_length)) {
            position = static_cast<std::uint32_t>(candidate - content);
            return;
        }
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
    const unsigned char folded_first = fold[pattern[0]];
    const FirstBytes& first = first_bytes_for(pattern[0]);
    const unsigned char* candidate = content + position;

    if (first.count == 3) {
        for (; candidate < starts_end; ++candidate) {
            if (fold[*candidate] == folded_first &&
                tail_matches_folded(fold, candidate, pattern, pattern_length)) {
                position = static_cast<std::uint32_t>(candidate - content);
                return;
            }
        }
        position = NOT_FOUND;
        return;
    }

    // Jumps go to the nearer next place of the two first bytes. Each is looked
    // for within a short window only: looking as far as the end for a byte the
    // content never holds, at every call, would cost a whole scan per
    // occurrence. Within the window the next place of each is kept until the
    // candidate passes it.
    const unsigned char* window_end = candidate;
    const unsigned char* next_a = candidate;
    const unsigned char* next_b = candidate;
    while (candidate < starts_end) {
        if (fold[*candidate] == folded_first) {
            if (tail_matches_folded(fold, candidate, pattern, pattern_length)) {
                position = static_cast<std::uint32_t>(candidate - content);
                return;
            }
            ++candidate;
            continue;
        }
        if (candidate >= window_end) {
            window_end = candidate + std::min<std::ptrdiff_t>(kJumpWindow, starts_end - candidate);
            next_a = next_byte(candidate, window_end, first.values[0]);
            next_b = first.count == 2 ? next_byte(candidate, window_end, first.values[1])
                                      : window_end;
        } else {
            if (next_a < candidate) {
                next_a = next_byte(candidate, window_end, first.values[0]);
            }
            if (first.count == 2 && next_b < candidate) {
                next_b = next_byte(candidate, window_end, first.values[1]);
            }
        }
        candidate = std::min(next_a, next_b);
    }
    position = NOT_FOUND;
}
