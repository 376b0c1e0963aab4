#pragma once
// Reading an open file to its end: one loop for every system, whose source
// supplies only the read call itself and its advice on the block; the loop
// serves read_opened_file (platform/file_access.h) on every system.
#include <cstddef>
#include <cstdint>

struct OpenedFile;

// Reads the open file `handle` from where it stands to its end into a fresh
// malloc'd block of exactly `length` bytes (null when empty), whatever size it
// had when it was opened (`expected_size`). Fails, holding nothing, when the
// file reaches 4 GiB (content lengths are 32-bit), a read fails or memory
// runs out.
bool read_to_end(std::intptr_t handle, std::uint64_t expected_size, unsigned char*& data,
                 std::uint32_t& length);

// Per system: one read of at most `room` bytes; the count read, 0 at the end
// of the file, negative on failure.
std::int64_t read_some(std::intptr_t handle, unsigned char* into, std::size_t room);

// Per system: advice about a freshly allocated block about to be filled.
void advise_read_block(unsigned char* block, std::size_t size);

// A block for a file of `size` bytes, a little larger so that a file that
// grew since it was sized is noticed (`capacity`), advised as a fresh block.
// Null when the file is 4 GiB or larger or memory runs out.
unsigned char* new_read_block(std::uint64_t size, std::size_t& capacity);

// Gives the block back at exactly `length` bytes, or frees it when empty.
unsigned char* fit_read_block(unsigned char* block, std::size_t length);

// Per system: the content of `file` when it was read whole ahead of its turn,
// handed over once; false when it must be read now.
bool take_content_read_ahead(const OpenedFile& file, unsigned char*& data, std::uint32_t& length);
