#include "batch/run.h"

namespace {

// What decides once the name is used up: only '.', '?' and '*' may be left.
std::uint8_t rest_is_wildcards(const char* mask) {
    while (*mask == '.' || *mask == '?' || *mask == '*') {
        ++mask;
    }
    return *mask == '\0' ? 1 : 0;
}

}  // namespace

// The tool's own rules, not the system's: a star stops at the next dot of the
// name, '?' may stand for nothing in front of the name's dot, and the mask only
// has to match a beginning of the name. Both strings are read up to their
// terminators and never past them.
std::uint8_t match_mask(const char* file_name, const char* mask) {
    if (mask[0] == '*' && mask[1] != '\0' && mask[2] == '*') {
        return 1;
    }
    std::size_t i = 0;
    std::size_t j = 0;
    for (;;) {
        // The name used up behind a compared character: what is left of the
        // mask decides.
        if (file_name[j] == '\0') {
            return rest_is_wildcards(mask + i);
        }
        if (file_name[j] == '.' && mask[i] != '.') {
            while (mask[i] == '?') {
                ++i;
            }
            if (mask[i] != '.') {
                return 0;
            }
        }
        if (mask[i] == '*') {
            if (mask[i + 1] == '\0') {
                return 1;
            }
            ++i;
            while (file_name[j] != '.' && file_name[j] != '\0') {
                ++j;
            }
            // A star that ate the rest of the name leaves it used up: the
            // rest of the mask decides at once.
            if (file_name[j] == '\0') {
                return rest_is_wildcards(mask + i);
            }
        }
        if (mask[i] != '?' && file_name[j] != mask[i]) {
            return 0;
        }
        ++i;
        ++j;
        if (mask[i] == '\0') {
            return 1;
        }
    }
}
