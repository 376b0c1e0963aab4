#pragma once
// The signals that would end the process part way through replacing a file.
#include <csignal>

// By default a write past the file size limit kills the process, which would
// end the run half-way. Ignored, the write fails with EFBIG and the file is
// left as it was, like any failed write.
void let_size_limit_fail_writes();

// Ctrl+C, a terminal closed or a polite kill waits while a file is being
// replaced; once the file is whole the process dies by the signal as it
// would have. hold_interrupts returns the mask to give back to
// release_interrupts.
sigset_t hold_interrupts();
void release_interrupts(const sigset_t& previous);
