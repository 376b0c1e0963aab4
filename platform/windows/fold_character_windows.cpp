#include "platform/fold_character.h"

#include <windows.h>

namespace {

// CharUpperA takes a single character in place of a string pointer when the
// pointer's high bits are zero, and returns the upper-cased character the
// same way: the active ANSI code page's own mapping, one byte to one byte.
unsigned char upper_character(unsigned char character) {
    LPSTR as_pointer = reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(character));
    ULONG_PTR upper = reinterpret_cast<ULONG_PTR>(::CharUpperA(as_pointer));
    return static_cast<unsigned char>(upper & 0xFF);
}

}  // namespace

// Every character of a single-byte code page is one byte.
FoldedCharacter fold_character(const unsigned char* at, std::size_t) {
    return {upper_character(*at), 1};
}

std::size_t character_forms(FoldedCharacter character, CharacterBytes* forms, std::size_t capacity) {
    std::size_t count = 0;
    for (unsigned value = 0; value < 256; ++value) {
        const auto each = static_cast<unsigned char>(value);
        if (upper_character(each) != character.key) {
            continue;
        }
        if (count < capacity) {
            forms[count][0] = each;
        }
        ++count;
    }
    return count;
}
