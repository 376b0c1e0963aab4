#pragma once
// The pattern search over strings, for the tests that state contents and
// patterns as text.
#include <cstdint>
#include <string>
#include <vector>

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

// find_each_folded (or find_each_exact) from `start`, `capacity` at a time,
// until the content holds no more: every offset found, in order.
inline std::vector<std::uint32_t> search_each_string(bool folded, const std::string& content,
                                                     std::uint32_t start,
                                                     const std::string& pattern,
                                                     std::uint32_t capacity) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(content.data());
    const auto* wanted = reinterpret_cast<const unsigned char*>(pattern.data());
    const auto length = static_cast<std::uint32_t>(content.size());
    const auto pattern_length = static_cast<std::uint32_t>(pattern.size());
    std::vector<std::uint32_t> found;
    std::vector<std::uint32_t> batch(capacity);
    for (std::uint32_t position = start; position != NOT_FOUND;) {
        const std::uint32_t count =
            folded ? find_each_folded(bytes, length, position, wanted, pattern_length,
                                      batch.data(), capacity)
                   : find_each_exact(bytes, length, position, wanted, pattern_length,
                                     batch.data(), capacity);
        found.insert(found.end(), batch.begin(), batch.begin() + count);
    }
    return found;
}
