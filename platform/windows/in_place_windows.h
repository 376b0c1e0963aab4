#pragma once
// Rewriting a file in place, for a file with several names or one that may be
// written but not replaced, so that a failed write leaves it as it was.
#include <windows.h>

#include <cstdint>

// Puts `data` in place of the `old_size` bytes of `file` (open for reading
// and writing, and found to be as it was opened) and flushes it to the disk;
// true only when all of it was written and flushed. First the old bytes about
// to be overwritten, from the first byte that differs to the old end, are
// read back from the file; when they cannot be held, nothing is written. On
// a failed write they are written back and the file is cut to its old
// length: it is then as it was, unless writing it back fails as well.
bool rewrite_in_place(HANDLE file, std::uint64_t old_size, const unsigned char* data,
                      std::uint32_t length);
