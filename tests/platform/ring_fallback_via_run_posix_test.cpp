// Whole runs on a ring that lacks or refuses one kind of request: each is
// done by the plain call instead, the rest stay on the ring, and the tree
// is edited exactly as without it. Seams chosen at link time stand in for
// the kernel: the probe loses the kind (io_uring_get_probe_ring), requests
// of that kind are turned into no-ops at submission and their completions
// given the refusal (io_uring_submit, io_uring_submit_and_wait and the
// ring's ring_completion, named as the linker sees it), and fstatfs tells
// the walk's folders are behind latency, where looks and closes go on the
// ring too.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <liburing.h>
#include <linux/magic.h>
#include <sys/vfs.h>

#include <cerrno>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "batch/run.h"
#include "tests/batch/form.h"
#include "tests/temp_tree.h"

namespace {

// What the stand-in kernel does, and what it saw.
struct Kernel {
    int lacking = -1;        // the kind the probe leaves out (and refuses with EINVAL)
    int refusing = -1;       // the kind every request of which completes with `refusal`
    int refusal = 0;
    bool nonblocking_reads_refused = false;  // EAGAIN, as a user-space file system may
    bool behind_latency = false;

    io_uring* ring = nullptr;
    std::map<std::uint64_t, std::pair<int, int>> to_refuse;  // user data: kind, error
    std::set<const io_uring_sqe*> queued_when_refused;
    int submitted[IORING_OP_LAST] = {};
    int refused[IORING_OP_LAST] = {};
    int asked_after_refusal[IORING_OP_LAST] = {};
};

Kernel kernel;

bool is_refused(const io_uring_sqe& request) {
    if (request.opcode == kernel.lacking || request.opcode == kernel.refusing) {
        return true;
    }
    return kernel.nonblocking_reads_refused && request.opcode == IORING_OP_READ &&
           (::fcntl(request.fd, F_GETFL) & O_NONBLOCK) != 0;
}

int refusal_for(int kind) {
    if (kind == kernel.lacking) {
        return -EINVAL;
    }
    return kind == kernel.refusing ? kernel.refusal : -EAGAIN;
}

template <typename Visit>
void for_each_queued(io_uring& ring, Visit visit) {
    for (unsigned at = ring.sq.sqe_head; at != ring.sq.sqe_tail; ++at) {
        visit(ring.sq.sqes[at & ring.sq.ring_mask]);
    }
}

// A refused request does nothing and completes with its refusal.
void before_submission(io_uring* ring) {
    kernel.ring = ring;
    for_each_queued(*ring, [](io_uring_sqe& request) {
        const int kind = request.opcode;
        ++kernel.submitted[kind];
        if (kernel.refused[kind] > 0 && kernel.queued_when_refused.count(&request) == 0) {
            ++kernel.asked_after_refusal[kind];
        }
        kernel.queued_when_refused.erase(&request);
        if (is_refused(request)) {
            const std::uint64_t data = request.user_data;
            kernel.to_refuse[data] = {kind, refusal_for(kind)};
            io_uring_prep_nop(&request);
            request.user_data = data;
        }
    });
}

// Requests already queued when a refusal is handed over were asked before
// the program could know.
void refuse(io_uring_cqe& completion) {
    const auto found = kernel.to_refuse.find(completion.user_data);
    if (found == kernel.to_refuse.end()) {
        return;
    }
    const auto [kind, error] = found->second;
    kernel.to_refuse.erase(found);
    completion.res = error;
    ++kernel.refused[kind];
    for_each_queued(*kernel.ring, [kind = kind](io_uring_sqe& request) {
        if (request.opcode == kind) {
            kernel.queued_when_refused.insert(&request);
        }
    });
}

int open_descriptors() {
    return static_cast<int>(std::distance(fs::directory_iterator("/proc/self/fd"),
                                          fs::directory_iterator()));
}

// Three folders of files of many sizes, two in three holding the text.
struct Fixture {
    TempTree tree;
    std::map<std::string, std::string> after;
    std::uint32_t changing = 0;

    Fixture() {
        for (const char* folder : {"", "sub/", "sub/deeper/"}) {
            for (int k = 0; k < 40; ++k) {
                const std::string body(static_cast<std::size_t>(k * 997 % 70000), 'y');
                const bool holds = k % 3 != 0;
                const std::string name = std::string(folder) + "f" + std::to_string(k) + ".txt";
                tree.write(name, holds ? "abc " + body + " abc" : body);
                after[name] = holds ? "x " + body + " x" : body;
                changing += holds ? 1 : 0;
            }
        }
    }

    void expect_edited_exactly(const RunOutcome& outcome) const {
        EXPECT_EQ(outcome.text, "Files by mask:" + std::to_string(after.size()) +
                                    "\nFiles changed:" + std::to_string(changing) +
                                    "\nErors I/O:0");
        for (const auto& [name, content] : after) {
            EXPECT_TRUE(tree.read(name) == content) << name;
        }
    }
};

class ring_fallback : public ::testing::Test {
protected:
    void SetUp() override {
        io_uring probe_ring;
        if (io_uring_queue_init(8, &probe_ring, 0) != 0) {
            GTEST_SKIP() << "the system refuses the ring (old kernel, io_uring_disabled, policy)";
        }
        io_uring_queue_exit(&probe_ring);
        set_ring_use(RingUse::ForcedOn);
    }
    void TearDown() override {
        kernel = Kernel{};
        set_ring_use(RingUse::Automatic);
        release_run_settings();
    }

    // A whole run of a fresh fixture on the stand-in kernel `with`.
    void run_on(const Kernel& with) {
        Fixture fixture;
        kernel = with;
        set_ring_use(RingUse::ForcedOn);  // a fresh ring, which probes anew
        const int descriptors = open_descriptors();
        fixture.expect_edited_exactly(
            run(Form{fixture.tree.root.string(), "*.txt", "abc", "x"}));
        EXPECT_EQ(open_descriptors(), descriptors) << "a descriptor left open";
    }
};

const char* name_of(int kind) {
    switch (kind) {
        case IORING_OP_OPENAT: return "OPENAT";
        case IORING_OP_READ: return "READ";
        case IORING_OP_STATX: return "STATX";
        case IORING_OP_CLOSE: return "CLOSE";
        default: return "?";
    }
}

}  // namespace

extern "C" {
io_uring_probe* __real_io_uring_get_probe_ring(io_uring* ring);
int __real_io_uring_submit(io_uring* ring);
int __real_io_uring_submit_and_wait(io_uring* ring, unsigned wait_nr);
io_uring_cqe* __real__Z15ring_completionv();
int __real_fstatfs(int fd, struct statfs* system);

io_uring_probe* __wrap_io_uring_get_probe_ring(io_uring* ring) {
    io_uring_probe* probe = __real_io_uring_get_probe_ring(ring);
    if (probe != nullptr && kernel.lacking >= 0 && kernel.lacking <= probe->last_op) {
        probe->ops[kernel.lacking].flags = 0;  // not IO_URING_OP_SUPPORTED
    }
    return probe;
}

int __wrap_io_uring_submit(io_uring* ring) {
    before_submission(ring);
    return __real_io_uring_submit(ring);
}

int __wrap_io_uring_submit_and_wait(io_uring* ring, unsigned wait_nr) {
    before_submission(ring);
    return __real_io_uring_submit_and_wait(ring, wait_nr);
}

// ring_completion() of platform/linux/ring_linux.h.
io_uring_cqe* __wrap__Z15ring_completionv() {
    io_uring_cqe* completion = __real__Z15ring_completionv();
    if (completion != nullptr) {
        refuse(*completion);
    }
    return completion;
}

int __wrap_fstatfs(int fd, struct statfs* system) {
    const int result = __real_fstatfs(fd, system);
    if (result == 0 && kernel.behind_latency) {
        system->f_type = FUSE_SUPER_MAGIC;
    }
    return result;
}
}

// A kind the probe leaves out is never asked of the ring; without looks or
// closes, opens and reads are still asked of it.
TEST_F(ring_fallback, a_kind_the_probe_lacks_is_done_by_plain_calls) {
    for (const int lacking : {IORING_OP_OPENAT, IORING_OP_READ, IORING_OP_STATX, IORING_OP_CLOSE}) {
        SCOPED_TRACE(name_of(lacking));
        Kernel with;
        with.lacking = lacking;
        with.behind_latency = true;
        run_on(with);
        EXPECT_EQ(kernel.submitted[lacking], 0);
        if (lacking == IORING_OP_STATX || lacking == IORING_OP_CLOSE) {
            EXPECT_GT(kernel.submitted[IORING_OP_OPENAT], 0);
            EXPECT_GT(kernel.submitted[IORING_OP_READ], 0);
        }
    }
}

// The refused request is done by the plain call for its file, and the kind
// is not asked of the ring again in that run.
TEST_F(ring_fallback, a_kind_the_ring_refuses_is_done_by_plain_calls_and_not_asked_again) {
    for (const int kind : {IORING_OP_OPENAT, IORING_OP_READ, IORING_OP_STATX, IORING_OP_CLOSE}) {
        for (const int refusal : {-EINVAL, -EOPNOTSUPP}) {
            SCOPED_TRACE(std::string(name_of(kind)) + (refusal == -EINVAL ? ", EINVAL" : ", EOPNOTSUPP"));
            Kernel with;
            with.refusing = kind;
            with.refusal = refusal;
            with.behind_latency = true;
            run_on(with);
            EXPECT_GT(kernel.refused[kind], 0) << "the kind was never asked";
            EXPECT_EQ(kernel.asked_after_refusal[kind], 0);
        }
    }
}

// A user-space file system may refuse the ring's read of a descriptor
// opened without blocking: the descriptor is made blocking and read again,
// and the files after it are read on the ring as well.
TEST_F(ring_fallback, a_read_refused_for_want_of_blocking_is_read_again_blocking) {
    for (const bool behind_latency : {false, true}) {
        SCOPED_TRACE(behind_latency ? "behind latency" : "local");
        Kernel with;
        with.nonblocking_reads_refused = true;
        with.behind_latency = behind_latency;
        run_on(with);
        EXPECT_GT(kernel.refused[IORING_OP_READ], 0) << "no read was refused";
        EXPECT_GT(kernel.submitted[IORING_OP_READ], kernel.refused[IORING_OP_READ])
            << "nothing was read on the ring after the refusal";
    }
}
