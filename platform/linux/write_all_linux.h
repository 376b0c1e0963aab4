#pragma once
// The write loop of the Linux replacements.
#include <sys/types.h>

#include <cstddef>

// Writes all `length` bytes at `offset`, going on after a short write or an
// interrupted call; false at the first failure.
bool write_all(int fd, const unsigned char* data, std::size_t length, off_t offset);
