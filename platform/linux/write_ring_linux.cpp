// A ring per walk: started when a batch first has a step for it, ended
// when the walk's last batch is settled, so that it never outlives the
// walk's descriptors or is carried into a child. A refusal to start it
// (ENOSYS, EPERM, ENOMEM) or of a request kind leaves that step to the
// plain calls.
#include "platform/linux/write_ring_linux.h"

#include <unistd.h>

#include <cerrno>

#include "platform/linux/durability_linux.h"
#include "platform/linux/read_ahead_linux.h"
#include "platform/linux/read_ahead_state_linux.h"

namespace {

// Enough to have every file of a full batch in flight at once.
constexpr unsigned kEntries = 64;

constexpr int kInFlight = kNotOnRing + 1;

// A request nobody waits for: the descriptor it is for, what it does, and
// its result once done.
struct Sent {
    int fd = -1;
    Unwaited kind = Unwaited::Close;
    int result = kInFlight;
};

struct WriteRing {
    io_uring ring{};
    bool running = false;
    bool tried = false;  // since the last stop: a refused start is not retried
    bool refused[IORING_OP_LAST] = {};
    bool refused_all = false;
    io_uring_probe* probe = nullptr;
    std::vector<Sent> unwaited;  // by their index below kUnwaited
    std::size_t unwaited_left = 0;
};

// Set in the data of a request nobody waits for.
constexpr std::uint64_t kUnwaited = std::uint64_t{1} << 62;

WriteRing write_ring;

bool start() {
    if (write_ring.running || write_ring.tried) {
        return write_ring.running;
    }
    write_ring.tried = true;
    io_uring_params asked{};
    asked.flags = IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_DEFER_TASKRUN;
    if (io_uring_queue_init_params(kEntries, &write_ring.ring, &asked) != 0) {
        io_uring_params plain{};
        if (io_uring_queue_init_params(kEntries, &write_ring.ring, &plain) != 0) {
            return false;
        }
    }
    write_ring.probe = io_uring_get_probe_ring(&write_ring.ring);
    write_ring.running = true;
    return true;
}

bool offers(int op) {
    return start() && !write_ring.refused_all && op >= 0 && op < IORING_OP_LAST &&
           !write_ring.refused[op] &&
           write_ring.probe != nullptr && io_uring_opcode_supported(write_ring.probe, op);
}

bool is_refusal(int result) { return result == -EINVAL || result == -EOPNOTSUPP; }

// A wait the kernel fails for good leaves requests that may or may not have
// been done: they fail, never to be done twice (a second close could close
// a descriptor that has been given out again).
void abandon(std::vector<int>& results) {
    for (int& result : results) {
        result = result == kInFlight ? -EIO : result;
    }
    for (Sent& sent : write_ring.unwaited) {
        sent.result = sent.result == kInFlight ? -EIO : sent.result;
    }
    write_ring.refused_all = true;
    write_ring.unwaited_left = 0;  // their descriptors are left open
}

// A request the kernel refused is done by the plain call.
int done_plainly(const Sent& sent) {
    switch (sent.kind) {
        case Unwaited::FolderSync: return sync_folder(sent.fd) ? 0 : -errno;
        case Unwaited::DataSync: return sync_data(sent.fd) ? 0 : -errno;
        case Unwaited::Close: break;
    }
    return ::close(sent.fd) == 0 ? 0 : -errno;
}

// A folder's sync is followed by the folder's close.
void finish_unwaited(std::uint64_t data, int result) {
    const auto at = static_cast<std::size_t>(data & ~kUnwaited);
    if (at >= write_ring.unwaited.size() || write_ring.unwaited[at].result != kInFlight) {
        return;  // abandoned (see above)
    }
    Sent& sent = write_ring.unwaited[at];
    const bool refused = is_refusal(result);
    sent.result = refused ? done_plainly(sent) : result;
    if (refused) {
        write_ring.refused[sent.kind == Unwaited::Close ? IORING_OP_CLOSE : IORING_OP_FSYNC] = true;
    }
    if (sent.kind == Unwaited::FolderSync) {
        ::close(sent.fd);
    }
    --write_ring.unwaited_left;
}

// Files one completion: false for one of the requests nobody waits for.
bool file_completion(io_uring_cqe* completion, int op, std::vector<int>& results) {
    const std::uint64_t data = io_uring_cqe_get_data64(completion);
    const int result = completion->res;
    io_uring_cqe_seen(&write_ring.ring, completion);
    if ((data & kUnwaited) != 0) {
        finish_unwaited(data, result);
        return false;
    }
    const auto at = static_cast<std::size_t>(data);
    if (is_refusal(result) && op >= 0) {
        write_ring.refused[op] = true;
        results[at] = kNotOnRing;
    } else {
        results[at] = result;
    }
    return true;
}

// Waits for `count` completions, each filed under its entry, and for every
// request nobody waits for where `count` is 0.
void take_completions(unsigned count, int op, std::vector<int>& results) {
    while (count > 0 || (op < 0 && write_ring.unwaited_left > 0)) {
        io_uring_cqe* first = nullptr;
        const int waited =
            io_uring_submit_and_wait_timeout(&write_ring.ring, &first, 1, nullptr, nullptr);
        if (waited < 0 && waited != -EINTR && waited != -EAGAIN && waited != -EBUSY) {
            abandon(results);
            return;
        }
        io_uring_cqe* completion = nullptr;
        while (io_uring_peek_cqe(&write_ring.ring, &completion) == 0) {
            if (file_completion(completion, op, results) && count > 0) {
                --count;
            }
        }
    }
}

}  // namespace

bool write_path_on_ring() {
    switch (chosen_ring_use()) {
        case RingUse::ForcedOn: return true;
        case RingUse::ForcedOff: return false;
        case RingUse::Automatic: break;
    }
    return expected.on_ring && expected.behind_latency;
}

bool write_path_may_use_ring() { return chosen_ring_use() != RingUse::ForcedOff; }

void run_on_ring(int op, const std::vector<bool>& wanted,
                 const std::function<void(io_uring_sqe*, std::size_t)>& prepare,
                 std::vector<int>& results) {
    unsigned queued = 0;
    for (std::size_t at = 0; at < wanted.size(); ++at) {
        if (!wanted[at]) {
            continue;
        }
        results[at] = kNotOnRing;
        if (!offers(op)) {
            continue;
        }
        io_uring_sqe* request = io_uring_get_sqe(&write_ring.ring);
        if (request == nullptr) {
            take_completions(queued, op, results);
            queued = 0;
            request = io_uring_get_sqe(&write_ring.ring);
        }
        if (request == nullptr) {
            continue;
        }
        prepare(request, at);
        io_uring_sqe_set_data64(request, at);
        results[at] = kInFlight;
        ++queued;
    }
    take_completions(queued, op, results);
}

// Sends what is queued without waiting for anything (through the one call
// every wait on this ring makes).
void submit_unwaited() {
    if (write_ring.running && write_ring.unwaited_left > 0) {
        io_uring_cqe* first = nullptr;
        io_uring_submit_and_wait_timeout(&write_ring.ring, &first, 0, nullptr, nullptr);
    }
}

std::ptrdiff_t send_unwaited(int fd, Unwaited kind) {
    const int op = kind == Unwaited::Close ? IORING_OP_CLOSE : IORING_OP_FSYNC;
    if (!offers(op)) {
        return kNotSent;
    }
    io_uring_sqe* request = io_uring_get_sqe(&write_ring.ring);
    if (request == nullptr) {
        submit_unwaited();
        request = io_uring_get_sqe(&write_ring.ring);
    }
    if (request == nullptr) {
        return kNotSent;
    }
    if (kind == Unwaited::FolderSync) {
        io_uring_prep_fsync(request, fd, 0);
    } else if (kind == Unwaited::DataSync) {
        io_uring_prep_fsync(request, fd, IORING_FSYNC_DATASYNC);
    } else {
        io_uring_prep_close(request, fd);
        // Done inline, freeing the replaced content would fall to the run's thread.
        io_uring_sqe_set_flags(request, IOSQE_ASYNC);
    }
    const auto ticket = static_cast<std::ptrdiff_t>(write_ring.unwaited.size());
    io_uring_sqe_set_data64(request, kUnwaited | write_ring.unwaited.size());
    write_ring.unwaited.push_back({fd, kind});
    ++write_ring.unwaited_left;
    return ticket;
}

std::vector<int> wait_for_unwaited() {
    if (write_ring.running && write_ring.unwaited_left > 0) {
        std::vector<int> none;
        take_completions(0, -1, none);
    }
    std::vector<int> results;
    results.reserve(write_ring.unwaited.size());
    for (const Sent& sent : write_ring.unwaited) {
        results.push_back(sent.result);
    }
    write_ring.unwaited.clear();
    return results;
}

void stop_write_ring() {
    wait_for_unwaited();
    if (write_ring.running) {
        if (write_ring.probe != nullptr) {
            io_uring_free_probe(write_ring.probe);
        }
        io_uring_queue_exit(&write_ring.ring);
    }
    write_ring = WriteRing{};
}
