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

// Enough files to keep a disk busy (on the ring, a folder's files and its
// next sibling's together), and a cap in bytes so that a folder of large
// files does not push out of the page cache what is still to be read.
constexpr std::size_t kDefaultDepth = 32;
constexpr std::size_t kDefaultRingDepth = 64;
constexpr std::uint64_t kMostBytesInFlight = std::uint64_t{8} << 20;

// Where a file opened ahead stands. Ready: open, its identity known, and its
// content read if it was read on the ring. Failed: to be opened at its turn.
enum class AheadStage : std::uint8_t { Opening, Looking, Reading, Ready, Failed };

struct AheadFile {
    std::uint64_t sequence = 0;  // tells the ring's completions which file they are for
    std::size_t folder = 0;      // in expected.folders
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

struct ExpectedName {
    std::size_t folder = 0;  // in expected.folders
    std::string name;
};

// The files the walk opens next, in one folder or in a few one after the
// other; the run has one walk.
struct ExpectedFiles {
    std::vector<OpenFolder> folders;  // the walk's own descriptors, not owned here
    std::vector<ExpectedName> names;
    std::size_t next = 0;              // names[next] is the next to be opened
    std::deque<AheadFile> ahead;       // names[next], names[next + 1], ... opened or opening
    std::uint64_t next_sequence = 0;
    std::uint64_t bytes_in_flight = 0;
    bool stalled = false;              // the name after those open could not be opened
    std::uint64_t descriptor_ceiling = 0;  // none at or above it is kept ahead
    int highest_descriptor = -1;       // the highest one the folder's read-ahead has seen
    bool reading_ahead = false;        // expect_files chose to read this folder ahead
    bool on_ring = false;
    bool behind_latency = false;       // a network or user-space file system
};

extern ExpectedFiles expected;

inline const OpenFolder& folder_of(const AheadFile& file) { return expected.folders[file.folder]; }

// The page cache asked about a file opened ahead, when its turn to be asked
// has come.
void probe_cache_when_due(int fd);

// Frees what a file opened ahead holds.
void release_ahead(AheadFile& file);
