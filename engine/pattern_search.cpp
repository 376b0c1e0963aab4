#include "engine/pattern_search.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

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

// The byte values that fold to the same byte as a given one: the only values
// that may stand where the pattern has that byte. More than two happens only
// with unusual mappings.
struct ByteClass {
    unsigned char values[2] = {0, 0};
    unsigned count = 0;  // 3 means "more than two"
};

ByteClass bytes_folding_like(const FoldTable& fold, unsigned char byte) {
    ByteClass found;
    for (unsigned value = 0; value < 256; ++value) {
        if (fold[value] != fold[byte]) {
            continue;
        }
        if (found.count == 2) {
            found.count = 3;
            break;
        }
        found.values[found.count++] = static_cast<unsigned char>(value);
    }
    if (found.count == 1) {
        found.values[1] = found.values[0];
    }
    return found;
}

// Worked out once for every byte, as the scan is called once per occurrence.
const ByteClass& folded_class(unsigned char byte) {
    static const std::array<ByteClass, 256> table = [] {
        std::array<ByteClass, 256> filled{};
        for (unsigned value = 0; value < 256; ++value) {
            filled[value] = bytes_folding_like(fold_table(), static_cast<unsigned char>(value));
        }
        return filled;
    }();
    return table[byte];
}

ByteClass exact_class(unsigned char byte) { return ByteClass{{byte, byte}, 1}; }

// Sixteen candidate starts side by side. A lane is kept when its first byte may
// start an occurrence and the byte where that occurrence would end may end
// one; kept lanes are then compared in full, lowest first, so every candidate
// is still met in order, left to right, and the first occurrence is the one
// found. Plain vector arithmetic, so every compiler target gets it.
using Lanes = unsigned char __attribute__((vector_size(16)));
constexpr std::ptrdiff_t kLaneCount = 16;

Lanes load_lanes(const unsigned char* at) {
    Lanes lanes;
    std::memcpy(&lanes, at, sizeof lanes);
    return lanes;
}

Lanes lanes_in(Lanes bytes, const ByteClass& wanted) {
    return static_cast<Lanes>((bytes == wanted.values[0]) | (bytes == wanted.values[1]));
}

// The lowest kept lane of an eight-lane half, whose lanes are its bytes in
// memory order.
unsigned lowest_lane(std::uint64_t kept) {
    if constexpr (std::endian::native == std::endian::little) {
        return static_cast<unsigned>(std::countr_zero(kept)) / 8;
    } else {
        return static_cast<unsigned>(std::countl_zero(kept)) / 8;
    }
}

std::uint64_t without_lane(std::uint64_t kept, unsigned lane) {
    const unsigned shift = std::endian::native == std::endian::little ? lane * 8 : 56 - lane * 8;
    return kept & ~(std::uint64_t{0xFF} << shift);
}

Lanes kept_lanes(const unsigned char* candidate, std::uint32_t last_offset,
                 const ByteClass& first, const ByteClass& last) {
    return lanes_in(load_lanes(candidate), first) &
           lanes_in(load_lanes(candidate + last_offset), last);
}

bool any_lane(Lanes kept) {
    std::uint64_t halves[2];
    std::memcpy(halves, &kept, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

// The first kept lane of the sixteen from `base` that `matches` accepts, or
// null.
template <typename Matches>
const unsigned char* first_accepted(Lanes kept, const unsigned char* base, Matches& matches) {
    std::uint64_t halves[2];
    std::memcpy(halves, &kept, sizeof halves);
    for (unsigned half = 0; half < 2; ++half) {
        for (std::uint64_t left = halves[half]; left != 0;) {
            const unsigned lane = lowest_lane(left);
            const unsigned char* at = base + half * 8 + lane;
            if (matches(at)) {
                return at;
            }
            left = without_lane(left, lane);
        }
    }
    return nullptr;
}

// Runs `matches` on every candidate from `candidate` up to `starts_end` whose
// first and last bytes are of the given classes, in order; returns the first
// it accepts, or `starts_end`. Most blocks keep no lane, so two blocks are
// tested together before either is looked into.
template <typename Matches>
const unsigned char* scan(const unsigned char* candidate, const unsigned char* starts_end,
                          std::uint32_t pattern_length, const ByteClass& first,
                          const ByteClass& last, Matches matches) {
    const std::uint32_t last_offset = pattern_length - 1;
    for (; starts_end - candidate >= 2 * kLaneCount; candidate += 2 * kLaneCount) {
        const Lanes low = kept_lanes(candidate, last_offset, first, last);
        const Lanes high = kept_lanes(candidate + kLaneCount, last_offset, first, last);
        if (!any_lane(low | high)) {
            continue;
        }
        for (const auto& [kept, base] : {std::pair{low, candidate},
                                         std::pair{high, candidate + kLaneCount}}) {
            if (const unsigned char* at = first_accepted(kept, base, matches)) {
                return at;
            }
        }
    }
    for (; starts_end - candidate >= kLaneCount; candidate += kLaneCount) {
        const Lanes kept = kept_lanes(candidate, last_offset, first, last);
        if (const unsigned char* at = first_accepted(kept, candidate, matches)) {
            return at;
        }
    }
    for (; candidate < starts_end; ++candidate) {
        const unsigned char at_first = candidate[0];
        const unsigned char at_last = candidate[last_offset];
        if ((at_first == first.values[0] || at_first == first.values[1]) &&
            (at_last == last.values[0] || at_last == last.values[1]) && matches(candidate)) {
            return candidate;
        }
    }
    return starts_end;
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
    const unsigned char* found =
        scan(content + position, starts_end, pattern_length, exact_class(pattern[0]),
             exact_class(pattern[pattern_length - 1]), [&](const unsigned char* at) {
                 return tail_matches_exact(at, pattern, pattern_length);
             });
    position = found == starts_end ? NOT_FOUND : static_cast<std::uint32_t>(found - content);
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
    const unsigned char* candidate = content + position;
    const ByteClass& first = folded_class(pattern[0]);
    const ByteClass& last = folded_class(pattern[pattern_length - 1]);
    const unsigned char folded_first = fold[pattern[0]];
    const auto matches = [&](const unsigned char* at) {
        return tail_matches_folded(fold, at, pattern, pattern_length);
    };
    if (first.count == 3 || last.count == 3) {
        // A mapping that folds three or more bytes together: byte by byte.
        for (; candidate < starts_end; ++candidate) {
            if (fold[*candidate] == folded_first && matches(candidate)) {
                break;
            }
        }
    } else {
        candidate = scan(candidate, starts_end, pattern_length, first, last, matches);
    }
    position = candidate == starts_end ? NOT_FOUND : static_cast<std::uint32_t>(candidate - content);
}
