#pragma once
// Text shaped like the benchmark workloads: lines of common words, with the
// needle planted where asked. The same bytes on every run.
#include <cstddef>
#include <string>

inline constexpr const char* kNeedle = "sandpiper";

// `bytes` of filler with the needle (in mixed case when asked) about every
// `every` bytes; `every` 0 plants none.
std::string sample_text(std::size_t bytes, std::size_t every, bool mixed_case = false);

// Cyrillic, Greek and accented Latin words with kMixedNeedle in four case
// forms about every `every` bytes (0: none).
inline constexpr const char* kMixedNeedle = "фото";
std::string sample_mixed_text(std::size_t bytes, std::size_t every);
