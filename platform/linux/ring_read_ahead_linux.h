#pragma once
// The read-ahead's way on the ring: each file's open, look at the opened
// descriptor, read and close are requests in flight together, submitted and
// taken from the run's one thread.
#include <cstdint>

#include "platform/linux/read_ahead_state_linux.h"

// Queues the opening of `file` (its name in expected.folder). Its later
// requests follow as each completes.
void ring_open_ahead(AheadFile& file);

// Submits what is queued and takes the completions that have come.
void ring_take_completions();

// Waits until `file` is Ready or Failed.
void ring_settle(AheadFile& file);

// Waits until nothing of expected.ahead is in flight.
void ring_drain();

// Queues the closing of `fd` where closing can wait (behind latency, where
// a close is a round trip); false when it is to be closed now.
bool ring_close_later(int fd);
std::uint32_t ring_closes_in_flight();

// The content of a file read on the ring, kept from its turn until
// read_opened_file takes it (platform/read_block.h) or it is closed.
void keep_content_read_ahead(AheadFile& file);
void forget_content_read_ahead(int fd);

// Forgets what the ring taught about this walk's files.
void forget_ring_lessons();
