#pragma once
// How far files read ahead may reach: the process's limit less what the
// walk's share (platform/descriptor_budget.h) keeps free for the file at
// hand, the folder levels and the replacements waiting to be made durable,
// so that nothing held ahead ever takes a descriptor the run needs.
#include <cstddef>
#include <cstdint>

// Descriptors are numbered from the lowest free one: none at or above the
// ceiling is kept for later. 0 when the limit leaves nothing to spare.
std::uint64_t descriptor_ceiling();

// Whether this many batches' descriptors may be open at once: a settled
// one's being closed by the kernel's workers while the next fills (two),
// and a full one's syncs in flight besides (three).
bool room_for_batches(std::size_t batches);
