#pragma once
// The write loop of the Linux replacements.
#include <sys/types.h>

#include <cstddef>

// Writes all `length` bytes at `offset`, going on after a short write or an
// interrupted call; false at the first failure.
bool write_all(int fd, const unsigned char* data, std::size_t length, off_t offset);

// Whether write_all_giving_back gives the pages of `length` bytes back.
bool gives_back(std::size_t length);

// As write_all at offset 0, for content nobody reads again: where it is large
// (gives_back), it is written a piece at a time and the whole pages of each
// piece are given back to the system once written, after which they read as
// zeros. The page cache the write fills then comes from memory just freed:
// fresh memory, which a virtual machine's host may have taken back, cost
// about 3 s a gigabyte there to fault in.
bool write_all_giving_back(int fd, const unsigned char* data, std::size_t length);
