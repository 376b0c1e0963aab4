#pragma once
// Finding the next occurrence of the search pattern: a left-to-right scan
// that considers every start position in turn, so the first occurrence at or
// after the start is always the one found. A call whose candidates keep
// agreeing with the pattern at length is finished by a matcher linear in the
// worst case, which finds the same occurrence.
#include <cstdint>

inline constexpr std::uint32_t NOT_FOUND = 0xFFFFFFFF;

// On entry `position` is where the search starts (at most `content_length`);
// on return it is the offset of the first occurrence of the pattern that
// starts there or later and ends within the content, or NOT_FOUND.
// `pattern_length` is at least 1.
void find_exact(const unsigned char* content, std::uint32_t content_length,
                std::uint32_t& position, const unsigned char* pattern,
                std::uint32_t pattern_length);

// As find_exact, comparing character by character under the system's case
// folding (platform/fold_character.h): a character equals another when both
// have the same length and fold alike. The characters of a candidate are
// judged from its own bytes, so an occurrence is always exactly
// `pattern_length` bytes long.
void find_folded(const unsigned char* content, std::uint32_t content_length,
                 std::uint32_t& position, const unsigned char* pattern,
                 std::uint32_t pattern_length);

// Every occurrence from `position` on, as find_exact (find_folded) would find
// them one after another with each search resuming just behind the occurrence
// before it, in one call: up to `capacity` (at least 1) of their offsets are
// written to `found`, in order, and their number returned. `position` is then
// where the next call resumes, or NOT_FOUND once the content holds no more.
std::uint32_t find_each_exact(const unsigned char* content, std::uint32_t content_length,
                              std::uint32_t& position, const unsigned char* pattern,
                              std::uint32_t pattern_length, std::uint32_t* found,
                              std::uint32_t capacity);

std::uint32_t find_each_folded(const unsigned char* content, std::uint32_t content_length,
                               std::uint32_t& position, const unsigned char* pattern,
                               std::uint32_t pattern_length, std::uint32_t* found,
                               std::uint32_t capacity);
