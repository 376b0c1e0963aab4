#pragma once
// How many descriptors the run may hold: the process's limit less those left
// free for replacing the file at hand (a temporary, a descriptor for writing
// in place, a link's folders), so that nothing held ahead ever takes one the
// run needs.
#include <cstdint>

// Descriptors are numbered from the lowest free one: none at or above the
// ceiling is kept for later. 0 when the limit leaves nothing to spare.
std::uint64_t descriptor_ceiling();
