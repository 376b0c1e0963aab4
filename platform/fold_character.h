#pragma once
// What case-folded search needs of the system: where a character ends and
// what it folds to. On Windows a character is one byte of the ANSI code page,
// upper-cased by the system. On Linux it is a well-formed UTF-8 sequence,
// folded by Unicode's simple case folding (one code point to one); any other
// byte (Latin-1 text, a stray lead or continuation byte, an overlong form, a
// surrogate, a sequence cut short) is a character of its own that folds to
// itself, so it matches only itself. A byte below 0x80 is always a character
// of one byte.
#include <cstddef>
#include <cstdint>

// Two characters are equal under folding when both their lengths and their
// keys are equal; characters of different lengths never are.
struct FoldedCharacter {
    std::uint32_t key;     // below 256 when `length` is 1
    std::uint32_t length;  // in bytes, 1 to kMaxCharacterBytes
};

inline constexpr std::size_t kMaxCharacterBytes = 4;
using CharacterBytes = unsigned char[kMaxCharacterBytes];

// The character that begins at `at`, judged from at most `available` bytes
// (at least 1): a sequence that does not fit is a byte on its own.
FoldedCharacter fold_character(const unsigned char* at, std::size_t available);

// Writes up to `capacity` of the characters that fold like `character`, the
// character itself among them, as byte sequences of its length; returns how
// many there are, which may exceed `capacity`.
std::size_t character_forms(FoldedCharacter character, CharacterBytes* forms, std::size_t capacity);
