#pragma once
// Case-folded equality stated plainly, for the tests to hold the search
// against: per system, by other means than platform/ uses.
#include <cstddef>

// Whether the `length` bytes at `a` and at `b` are equal under folding.
bool model_folded_equal(const unsigned char* a, const unsigned char* b, std::size_t length);
