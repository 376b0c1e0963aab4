#pragma once
// The signals that would end the process part way through putting a file's
// new content in place.
#include <csignal>

// By default a write past the file size limit kills the process, which would
// end the run half-way. Ignored, the write fails with EFBIG and the file is
// left as it was, like any failed write. Done once per process (a forked
// child is a process of its own), since the disposition is process-wide.
void let_size_limit_fail_writes();

// Ctrl+C, a terminal closed or a polite kill waits while a name is being
// given or a file written in place; once that is over the signal acts as it
// would have, by whatever disposition is in force. Holding can fail only on
// a bad call, and then nothing is held and there is nothing to give back.
struct HeldInterrupts {
    sigset_t previous;
    bool held = false;
};

HeldInterrupts hold_interrupts();
void release_interrupts(const HeldInterrupts& held);
