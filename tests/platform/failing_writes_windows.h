#pragma once
// For tests of the Windows build: linked in place of the platform's
// write_some, it makes file writes fail part way, as a full disk or a failing
// drive does, so that a test can show what a failed write leaves behind.
#include <cstdint>

enum class WriteFailure : std::uint8_t {
    UntilStopped,  // as a full disk: every later write fails too
    Once,          // as a passing I/O error: later writes go through
};

// The write that goes past the next `byte_count` bytes writes up to there and
// fails; then as `lasting` says, until stop_failing_writes.
void fail_writes_after(std::uint64_t byte_count,
                       WriteFailure lasting = WriteFailure::UntilStopped);
void stop_failing_writes();
