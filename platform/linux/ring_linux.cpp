// One ring per walk, started when the read-ahead first wants it. A refusal
// (ENOSYS, EPERM from io_uring_disabled or a container's policy, ENOMEM from
// the locked-memory limit of older kernels) leaves the read-ahead to the
// plain calls.
#include "platform/linux/ring_linux.h"

#include <unistd.h>

#include <cerrno>

namespace {

// Enough for the read-ahead's depth of files with a follow-up request each,
// and the closes queued meanwhile.
constexpr unsigned kRingEntries = 128;

// The request kinds the read-ahead uses; refused ones are done by plain calls.
constexpr int kKinds[] = {IORING_OP_OPENAT, IORING_OP_READ, IORING_OP_STATX, IORING_OP_CLOSE};
constexpr int kKindCount = IORING_OP_LAST;

// How long the kernel's thread of a polled ring keeps looking for requests
// after the last one before it sleeps; the walk lists a folder between two
// bursts of requests, well within it.
constexpr unsigned kPollerIdleMs = 10;

struct Ring {
    io_uring ring{};
    bool running = false;
    bool polled = false;
    bool offers[kKindCount] = {};
    std::uint32_t in_flight = 0;
};

Ring ring;

void take_offers() {
    io_uring_probe* probe = io_uring_get_probe_ring(&ring.ring);
    for (int kind : kKinds) {
        ring.offers[kind] = probe != nullptr && io_uring_opcode_supported(probe, kind);
    }
    if (probe != nullptr) {
        io_uring_free_probe(probe);
    }
}

// The one thread that submits is the one that takes the completions: the
// kernel then finishes requests when that thread waits (6.1 and later)
// instead of interrupting it for each, which on a cold tree of small files
// is tens of thousands of interruptions. Older kernels refuse those flags.
bool start_ring() {
    io_uring_params asked{};
    asked.flags = IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_DEFER_TASKRUN;
    if (io_uring_queue_init_params(kRingEntries, &ring.ring, &asked) == 0) {
        return true;
    }
    io_uring_params plain{};
    return io_uring_queue_init_params(kRingEntries, &ring.ring, &plain) == 0;
}

// One CPU would be shared between the run's thread and the poller.
bool start_polled_ring() {
    if (::sysconf(_SC_NPROCESSORS_ONLN) < 2) {
        return false;
    }
    io_uring_params asked{};
    asked.flags = IORING_SETUP_SQPOLL;
    asked.sq_thread_idle = kPollerIdleMs;
    return io_uring_queue_init_params(kRingEntries, &ring.ring, &asked) == 0;
}

bool take_started_ring() {
    take_offers();
    if (!ring.offers[IORING_OP_OPENAT] || !ring.offers[IORING_OP_READ]) {
        io_uring_queue_exit(&ring.ring);
        return false;
    }
    ring.running = true;
    ring.in_flight = 0;
    return true;
}

}  // namespace

bool ring_start() {
    if (ring.running) {
        return true;
    }
    if (!start_ring()) {
        return false;
    }
    ring.polled = false;
    return take_started_ring();
}

bool ring_start_polled() {
    if (ring.running) {
        return true;
    }
    if (!start_polled_ring()) {
        return ring_start();
    }
    ring.polled = true;
    return take_started_ring();
}

void ring_stop() {
    if (!ring.running) {
        return;
    }
    while (ring.in_flight > 0) {
        ring_wait();
        while (io_uring_cqe* completion = ring_completion()) {
            ring_done(completion);
        }
    }
    io_uring_queue_exit(&ring.ring);
    ring.running = false;
}

bool ring_running() { return ring.running; }

bool ring_offers(int op) { return ring.running && op >= 0 && op < kKindCount && ring.offers[op]; }

void ring_refuses(int op) {
    if (op >= 0 && op < kKindCount) {
        ring.offers[op] = false;
    }
}

io_uring_sqe* ring_request() {
    io_uring_sqe* request = io_uring_get_sqe(&ring.ring);
    if (request == nullptr) {
        io_uring_submit(&ring.ring);
        if (ring.polled) {
            io_uring_sqring_wait(&ring.ring);  // until the poller has taken some
        }
        request = io_uring_get_sqe(&ring.ring);
    }
    if (request != nullptr) {
        ++ring.in_flight;
    }
    return request;
}

void ring_submit() {
    if (io_uring_sq_ready(&ring.ring) == 0) {
        return;
    }
    while (io_uring_submit(&ring.ring) == -EINTR) {
    }
}

// Deferred completions are posted by this call too.
void ring_wait() {
    if (ring.in_flight == 0) {
        return;
    }
    while (io_uring_submit_and_wait(&ring.ring, 1) == -EINTR) {
    }
}

io_uring_cqe* ring_completion() {
    io_uring_cqe* completion = nullptr;
    return io_uring_peek_cqe(&ring.ring, &completion) == 0 ? completion : nullptr;
}

void ring_done(io_uring_cqe* completion) {
    io_uring_cqe_seen(&ring.ring, completion);
    --ring.in_flight;
}

std::uint32_t ring_in_flight() { return ring.in_flight; }
