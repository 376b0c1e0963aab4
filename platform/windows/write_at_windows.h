#pragma once
// Positioned reads and writes on an open handle, and cutting a file to a
// length: what a replacement and an in-place rewrite both do.
#include <windows.h>

#include <cstddef>
#include <cstdint>

// Writes all `length` bytes at `offset` through write_some; false when any
// part of it fails.
bool write_all_at(HANDLE file, std::uint64_t offset, const unsigned char* data,
                  std::size_t length);

// Reads exactly `length` bytes from `offset`; false on a failure or an end
// of file before them.
bool read_all_at(HANDLE file, std::uint64_t offset, unsigned char* into, std::size_t length);

// Gives the file the end `length`, shorter or longer.
bool cut_at(HANDLE file, std::uint64_t length);
