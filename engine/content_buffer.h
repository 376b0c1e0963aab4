#pragma once
// One file's content while it is edited: a block exactly as long as the
// content, grown and shrunk by exact sizes, with no spare capacity.
#include <cstdint>

struct ContentBuffer {
    unsigned char* block = nullptr;  // malloc'd; null when the content is empty
    std::uint32_t length = 0;
};

// Makes room for `byte_count` bytes at `position`: what stood there and behind
// it now starts at `position + byte_count`, and the caller fills the gap. An
// empty buffer gets a block of `byte_count` zero bytes wherever `position`
// points; a position equal to the length appends zero bytes; a position past
// the length changes nothing. Returns false, with the content unchanged, when
// the memory cannot be had or the length would reach 4 GiB.
bool open_gap(ContentBuffer& content, std::uint32_t position, std::uint32_t byte_count);

// Removes the `byte_count` bytes at `position` (cut at the end of the
// content); the bytes behind them close up. A position at or past the length
// changes nothing. Erasing the last byte releases the block.
void erase(ContentBuffer& content, std::uint32_t position, std::uint32_t byte_count);

// Gives an empty buffer a block of exactly `byte_count` bytes, not cleared,
// for its owner to fill at once. False, holding nothing, when the memory cannot
// be had.
bool create_block(ContentBuffer& content, std::uint32_t byte_count);

// Frees the block; the buffer is then empty.
void release(ContentBuffer& content);
