#pragma once
// The kernel's submission ring, as the read-ahead uses it from the run's one
// thread: requests are queued and submitted together, their completions
// taken as they come. The kernel may run a request that would block on a
// worker of its own; the program's code never runs anywhere but on the
// run's thread.
#include <liburing.h>

#include <cstdint>

// Starts the ring unless it runs already; false when the system refuses it
// (no such call, forbidden by policy, locked memory short) or lacks the
// requests the read-ahead cannot do without (opening and reading).
bool ring_start();

// As ring_start, where more than one CPU is online: a thread of the kernel's
// takes the requests off the ring as they are queued, so that submitting
// them (on a cold disk, mostly the page cache's work for each read) is not
// done by the run's thread. Falls back to ring_start's ring.
bool ring_start_polled();

// Waits for every request still in flight, then ends the ring.
void ring_stop();

bool ring_running();

// Whether the ring does requests of kind `op` (IORING_OP_...), as the
// kernel said when the ring started and as far as none has been refused
// since.
bool ring_offers(int op);
void ring_refuses(int op);

// A request to fill in, submitting those queued first when the ring is full.
io_uring_sqe* ring_request();

// Submits what is queued, if anything is.
void ring_submit();

// Submits what is queued and waits until at least one completion has come.
void ring_wait();

// The next completion, if one has come; ring_done marks it taken.
io_uring_cqe* ring_completion();
void ring_done(io_uring_cqe* completion);

// Requests submitted or queued whose completion has not been taken.
std::uint32_t ring_in_flight();
