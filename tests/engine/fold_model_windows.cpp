#include "fold_model.h"

#include <windows.h>

namespace {

unsigned char upper(unsigned char character) {
    char text[2] = {static_cast<char>(character), 0};
    ::CharUpperA(text);
    return static_cast<unsigned char>(text[0]);
}

}  // namespace

// Each byte upper-cased on its own, through the string form of CharUpperA.
bool model_folded_equal(const unsigned char* a, const unsigned char* b, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        if (upper(a[i]) != upper(b[i])) return false;
    }
    return true;
}
