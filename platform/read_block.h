#pragma once
// The block a file is read into, shared by every system's reader.
#include <cstddef>
#include <cstdint>

// A block for a file of `size` bytes, a little larger so that a file that grew
// since it was sized is noticed. Null when the file is 4 GiB or larger (content
// lengths are 32-bit) or memory runs out.
unsigned char* new_read_block(std::uint64_t size, std::size_t& capacity);

// Doubles the block when the file turns out longer than it was sized; false,
// with the block unchanged, when it would reach 4 GiB or memory runs out.
bool grow_read_block(unsigned char*& block, std::size_t& capacity);

// Gives the block back at exactly `length` bytes, or frees it when empty.
unsigned char* fit_read_block(unsigned char* block, std::size_t length);
