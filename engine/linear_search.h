#pragma once
// Matchers linear in the worst case, for the pattern search to finish a call
// with once its own scan has compared too many candidates at length (a
// periodic pattern over periodic text). Each returns the same occurrence the
// plain scan would, at the same cost per byte whatever the text.
#include <array>
#include <cstdint>

using ByteKeys = std::array<unsigned char, 256>;

// Every byte its own key: bytes compared as they are.
const ByteKeys& exact_keys();

// The first start from `candidate` up to, not including, `starts_end` at
// which the `pattern_length` bytes equal the pattern's once each byte on both
// sides is replaced by its key; `starts_end` when there is none. The content
// goes on to `starts_end + pattern_length - 1`.
const unsigned char* find_bytes_linear(const unsigned char* candidate,
                                       const unsigned char* starts_end,
                                       const unsigned char* pattern,
                                       std::uint32_t pattern_length, const ByteKeys& keys);

// As find_bytes_linear, comparing characters under the system's folding
// (platform/fold_character.h) as find_folded does: a candidate's characters
// are judged from its own bytes within the pattern's length.
const unsigned char* find_characters_linear(const unsigned char* candidate,
                                            const unsigned char* starts_end,
                                            const unsigned char* pattern,
                                            std::uint32_t pattern_length);
