#pragma once
// For tests of the Windows build: linked in place of the platform's
// write_some, it makes file writes fail part way, as a full disk does, so that
// a test can show what a failed write leaves behind.
#include <cstdint>

// Every write after the next `byte_count` bytes fails until stop_failing_writes.
void fail_writes_after(std::uint64_t byte_count);
void stop_failing_writes();
