#pragma once
// The read-ahead's way on the ring: each file's open, look at the opened
// descriptor, read and close are requests in flight together, submitted and
// taken from the run's one thread.
#include <cstdint>

#include "platform/linux/read_ahead_state_linux.h"

// Queues the opening of `file` (its name in its folder). Its later
// requests follow as each completes.
void ring_open_ahead(AheadFile& file);

// Waits until `file` is Ready or Failed, taking every completion that comes
// meanwhile; submits what follows from them.
void ring_settle(AheadFile& file);

// Waits until nothing of expected.ahead is in flight.
void ring_drain();

// On the ring, the sub-folders just listed in `folder` are looked at, so
// that a cold disk or a share reads them all at once rather than one at a
// time as the walk enters each.
void look_ahead_at_folders(const OpenFolder& folder, const std::vector<ListingRecord>& entries);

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
