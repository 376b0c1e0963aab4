#pragma once
// Path limits of the operating system the program is built for.
#include <cstddef>

// Longest path the system accepts, terminator included.
inline constexpr std::size_t kPathLimit = PLATFORM_PATH_LIMIT;
// The character that ends a folder path ('/' or '\\').
inline constexpr char kPathSeparator = static_cast<char>(PLATFORM_PATH_SEPARATOR);
