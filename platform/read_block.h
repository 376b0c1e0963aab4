#pragma once
// Reading an open file to its end: one loop for every system, whose source
// supplies only the read call itself and its advice on the block; the loop
// serves read_opened_file (platform/file_access.h) on every system.
#include <cstddef>
#include <cstdint>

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
