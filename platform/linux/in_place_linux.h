#pragma once
// Rewriting a file through its own inode, for a file with several names or
// one whose replacement could not be made faithful or put in place.
#include <sys/stat.h>

#include <cstdint>

#include "platform/file_access.h"
#include "platform/linux/durability_linux.h"

// Writes `data` over the opened file, which must still be as it was opened,
// and makes it durable before it returns true. The old bytes it overwrites
// are read back first (from the first byte that differs to the old end); a
// file whose old bytes cannot be held is left untouched. When any write,
// the cut to the new length, the sync or the close fails, the old bytes are
// written back and the file cut to its old length: false, the file old.
bool rewrite_in_place(const OpenedFile& file, const struct stat& original,
                      const unsigned char* data, std::uint32_t length, Durability durability);
