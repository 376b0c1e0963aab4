#pragma once
// The read-ahead's state, shared by its two ways of opening files ahead:
// one at a time with plain calls and a hint to read, or many in flight at
// once on the ring (platform/linux/ring_read_ahead_linux.cpp).
#include <sys/stat.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/file_access.h"

// Enough files to keep a disk busy, and a cap in bytes so that a folder of
// large files does not push out of the page cache what is still to be read.
constexpr std::size_t kDefaultDepth = 32;
constexpr std::uint64_t kMostBytesInFlight = std::uint64_t{8} << 20;

// Where a file opened ahead stands. Ready: open, its identity known, and its
// content read if it was read on the ring. Failed: to be opened at its turn.
enum class AheadStage : std::uint8_t { Opening, Looking, Reading, Ready, Failed };

struct AheadFile {
    std::uint64_t sequence = 0;  // tells the ring's completions which file they are for
    std::string name;
    AheadStage stage = AheadStage::Opening;
    OpenedFile file;
    std::uint64_t bytes = 0;     // in flight: hinted, or the block being read into
    unsigned char* block = nullptr;
    std::size_t capacity = 0;
    std::int64_t read = -1;      // bytes the ring read into `block`; -1: none
    bool without_no_atime = false;  // refused O_NOATIME: not the owner's
    struct statx look {};        // the ring's look at the opened descriptor
};

// The files the walk opens next in one folder; the run has one walk.
struct ExpectedFiles {
    OpenFolder folder;  // the walk's own descriptor, not owned here
    std::vector<std::string> names;
    std::size_t next = 0;              // names[next] is the next to be opened
    std::deque<AheadFile> ahead;       // names[next], names[next + 1], ... opened or opening
    std::uint64_t next_sequence = 0;
    std::uint64_t bytes_in_flight = 0;
    bool stalled = false;              // the name after those open could not be opened
    std::uint64_t descriptor_ceiling = 0;  // none at or above it is kept ahead
    int highest_descriptor = -1;       // the highest one the folder's read-ahead has seen
    bool on_ring = false;
    bool behind_latency = false;       // a network or user-space file system
};

extern ExpectedFiles expected;

// The page cache asked about a file opened ahead, when its turn to be asked
// has come.
void probe_cache_when_due(int fd);

// Frees what a file opened ahead holds.
void release_ahead(AheadFile& file);
