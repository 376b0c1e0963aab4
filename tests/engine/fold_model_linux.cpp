#include "fold_model.h"

#include <unicode/uchar.h>

#include <cstdint>

namespace {

// A character as the model sees it: a code point with its length, or a byte
// on its own (code -1 - byte).
struct ModelCharacter {
    std::int32_t code;
    std::size_t length;
};

// Decodes by the bit patterns, then rejects what is not well-formed: too
// short, overlong, a surrogate, or past U+10FFFF.
ModelCharacter decode_one(const unsigned char* at, std::size_t available) {
    const ModelCharacter lone{-1 - at[0], 1};
    const std::size_t length = at[0] < 0x80 ? 1 : at[0] >> 5 == 6 ? 2 : at[0] >> 4 == 14 ? 3
                               : at[0] >> 3 == 30 ? 4 : 0;
    if (length == 0 || length > available) return lone;
    std::int32_t code = length == 1 ? at[0] : at[0] & (0xFF >> (length + 1));
    for (std::size_t k = 1; k < length; ++k) {
        if (at[k] >> 6 != 2) return lone;
        code = code << 6 | (at[k] & 0x3F);
    }
    static const std::int32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return lone;
    return {u_foldCase(code, U_FOLD_CASE_DEFAULT), length};
}

}  // namespace

// Both sides read character by character, each from its own bytes; they are
// equal when every pair of characters is and both end together.
bool model_folded_equal(const unsigned char* a, const unsigned char* b, std::size_t length) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < length && j < length) {
        const ModelCharacter left = decode_one(a + i, length - i);
        const ModelCharacter right = decode_one(b + j, length - j);
        if (left.code != right.code || left.length != right.length) return false;
        i += left.length;
        j += right.length;
    }
    return i == length && j == length;
}
