#include "platform/upper_byte.h"

// The system code page is UTF-8, where a byte above 0x7F is only part of a
// character: folding such bytes one at a time would equate different letters.
// So only ASCII letters are upper-cased.
unsigned char upper_byte(unsigned char byte) {
    if (byte >= 'a' && byte <= 'z') {
        return static_cast<unsigned char>(byte - ('a' - 'A'));
    }
    return byte;
}
