/*
 * Grows and frees a linked stack of chunks, newest on top, with bytes_held kept in step.
 */
#include "engine/kept_positions.h"

#include <cstdlib>

bool add_chunk(KeptPositions& kept) {
    auto* chunk = static_cast<PositionChunk*>(std::malloc(sizeof(PositionChunk)));
    if (chunk == nullptr) {
        return false;
    }
    chunk->previous = kept.newest;
    chunk->used = 0;
    kept.newest = chunk;
    kept.bytes_held += sizeof(PositionChunk);
    return true;
}

void release_positions(KeptPositions& kept) {
    while (kept.newest != nullptr) {
        // Read before the free, since the link lives inside the chunk being freed.
        PositionChunk* previous = kept.newest->previous;
        std::free(kept.newest);
        kept.newest = previous;
    }
    kept.bytes_held = 0;
}
