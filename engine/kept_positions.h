#pragma once
// The occurrence positions of one file, kept from the counting pass so that
// the edit can be written without searching the file a second time. They
// are stored in fixed chunks, so keeping more never copies what is kept, and
// the memory held is at most one chunk more than the positions take.
#include <cstddef>
#include <cstdint>

inline constexpr std::uint32_t kPositionsPerChunk = 16384;

struct PositionChunk {
    PositionChunk* previous;
    std::uint32_t used;
    std::uint32_t positions[kPositionsPerChunk];
};

struct KeptPositions {
    PositionChunk* newest = nullptr;
    std::size_t bytes_held = 0;  // what the chunks take, for the caller's budget
};

// Whether keeping one more position takes another chunk.
inline bool needs_chunk(const KeptPositions& kept) {
    return kept.newest == nullptr || kept.newest->used == kPositionsPerChunk;
}

// Adds an empty chunk. False, with what was kept unchanged, when the memory
// cannot be had.
bool add_chunk(KeptPositions& kept);

// Appends `position` (they come in increasing order). False, with what was
// kept unchanged, when a new chunk was needed and the memory could not be had.
inline bool keep_position(KeptPositions& kept, std::uint32_t position) {
    if (needs_chunk(kept) && !add_chunk(kept)) {
        return false;
    }
    kept.newest->positions[kept.newest->used++] = position;
    return true;
}

// Calls `visit(position)` for every kept position, last to first.
template <typename Visit>
void for_each_kept_backward(const KeptPositions& kept, Visit visit) {
    for (const PositionChunk* chunk = kept.newest; chunk != nullptr; chunk = chunk->previous) {
        for (std::uint32_t index = chunk->used; index-- > 0;) {
            visit(chunk->positions[index]);
        }
    }
}

// Frees every chunk; `kept` is then empty.
void release_positions(KeptPositions& kept);
