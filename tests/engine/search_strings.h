#pragma once
// The pattern search over strings, for the tests that state contents and
// patterns as text.
#include <cstdint>
#include <string>

#include "engine/pattern_search.h"

// find_folded (or find_exact) from `position`; returns where it left the
// position.
inline std::uint32_t search_string(bool folded, const std::string& content,
                                   std::uint32_t position, const std::string& pattern) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(content.data());
    const auto* wanted = reinterpret_cast<const unsigned char*>(pattern.data());
    const auto length = static_cast<std::uint32_t>(content.size());
    const auto pattern_length = static_cast<std::uint32_t>(pattern.size());
    if (folded) {
        find_folded(bytes, length, position, wanted, pattern_length);
    } else {
        find_exact(bytes, length, position, wanted, pattern_length);
    }
    return position;
}
