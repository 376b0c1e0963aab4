#include "platform/fold_character.h"

#include <algorithm>
#include <iterator>
#include <cstdint>

// The system code page is UTF-8. Folding its bytes one at a time would equate
// different letters (Ú and Ê differ only in their second byte), so the unit
// folded is a whole well-formed sequence.

namespace {

struct FoldedFrom {
    std::uint32_t folded;
    std::uint32_t code;
};

#include "fold_table.inc"

std::uint32_t simple_fold(std::uint32_t code) {
    if (code >= kFoldLimit) {
        return code;
    }
    const std::int32_t delta = kFoldDeltaRows[kFoldRowOfBlock[code / 128]][code % 128];
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(code) + delta);
}

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the well-formed sequence a lead byte begins, and the range
// its second byte must lie in (narrower after E0, ED, F0 and F4, which keeps
// out overlong forms, surrogates and code points past U+10FFFF); 0 when the
// byte begins none.
struct LeadRule {
    std::uint32_t length;
    unsigned char second_low;
    unsigned char second_high;
};

LeadRule lead_rule(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
    if (lead == 0xE0) return {3, 0xA0, 0xBF};
    if (lead == 0xED) return {3, 0x80, 0x9F};
    if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
    if (lead == 0xF0) return {4, 0x90, 0xBF};
    if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
    if (lead == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

// The code point of the well-formed sequence at `at`, or 0 with a length of 1
// when there is none.
FoldedCharacter decode(const unsigned char* at, std::size_t available) {
    const LeadRule rule = lead_rule(at[0]);
    if (rule.length == 0 || available < rule.length || at[1] < rule.second_low ||
        at[1] > rule.second_high) {
        return {0, 1};
    }
    std::uint32_t code = at[0] & (0x7Fu >> rule.length);
    for (std::uint32_t k = 1; k < rule.length; ++k) {
        if (!is_continuation(at[k])) {
            return {0, 1};
        }
        code = code << 6 | (at[k] & 0x3Fu);
    }
    return {code, rule.length};
}

std::uint32_t encoded_length(std::uint32_t code) {
    return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
}

void encode(std::uint32_t code, unsigned char* out) {
    const std::uint32_t length = encoded_length(code);
    if (length == 1) {
        out[0] = static_cast<unsigned char>(code);
        return;
    }
    for (std::uint32_t k = length - 1; k > 0; --k) {
        out[k] = static_cast<unsigned char>(0x80 | (code & 0x3F));
        code >>= 6;
    }
    static constexpr unsigned char kLeadMarks[] = {0, 0, 0xC0, 0xE0, 0xF0};
    out[0] = static_cast<unsigned char>(kLeadMarks[length] | code);
}

}  // namespace

FoldedCharacter fold_character(const unsigned char* at, std::size_t available) {
    if (at[0] < 0x80) {
        return {simple_fold(at[0]), 1};
    }
    const FoldedCharacter decoded = decode(at, available);
    if (decoded.length == 1) {
        return {at[0], 1};  // a byte on its own: no ASCII letter has its key
    }
    return {simple_fold(decoded.key), decoded.length};
}

std::size_t character_forms(FoldedCharacter character, CharacterBytes* forms, std::size_t capacity) {
    if (character.length == 1 && character.key >= 0x80) {
        if (capacity > 0) {
            forms[0][0] = static_cast<unsigned char>(character.key);
        }
        return 1;
    }
    std::size_t count = 0;
    const auto add = [&](std::uint32_t code) {
        if (encoded_length(code) != character.length) {
            return;
        }
        if (count < capacity) {
            encode(code, forms[count]);
        }
        ++count;
    };
    // A fold is its own fold, so the key is one of the forms.
    add(character.key);
    const auto by_fold = [](const FoldedFrom& pair, std::uint32_t folded) {
        return pair.folded < folded;
    };
    for (const FoldedFrom* pair = std::lower_bound(std::begin(kFoldedFrom), std::end(kFoldedFrom),
                                                   character.key, by_fold);
         pair != std::end(kFoldedFrom) && pair->folded == character.key; ++pair) {
        add(pair->code);
    }
    return count;
}
