#include "fold_model.h"

#include <unicode/uchar.h>

#include <cstdint>
#include <vector>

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

std::vector<ModelCharacter> decode_all(const unsigned char* bytes, std::size_t length) {
    std::vector<ModelCharacter> characters;
    for (std::size_t i = 0; i < length; i += characters.back().length) {
        characters.push_back(decode_one(bytes + i, length - i));
    }
    return characters;
}

}  // namespace

bool model_folded_equal(const unsigned char* a, const unsigned char* b, std::size_t length) {
    const std::vector<ModelCharacter> left = decode_all(a, length);
    const std::vector<ModelCharacter> right = decode_all(b, length);
    if (left.size() != right.size()) return false;
    for (std::size_t k = 0; k < left.size(); ++k) {
        if (left[k].code != right[k].code || left[k].length != right[k].length) return false;
    }
    return true;
}
