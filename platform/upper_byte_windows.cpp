#include "platform/upper_byte.h"

#include <windows.h>

// CharUpperA takes a single character in place of a string pointer when the
// pointer's high bits are zero, and returns the upper-cased character the
// same way: the active ANSI code page's own mapping, one byte to one byte.
// (The parameter is not called byte: <windows.h> declares a type of that name.)
unsigned char upper_byte(unsigned char character) {
    LPSTR as_pointer = reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(character));
    ULONG_PTR upper = reinterpret_cast<ULONG_PTR>(::CharUpperA(as_pointer));
    return static_cast<unsigned char>(upper & 0xFF);
}
