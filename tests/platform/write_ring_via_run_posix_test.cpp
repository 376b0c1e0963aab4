// Whole runs whose replacements are put in place on the write path's ring
// (forced on, as behind latency), with temporaries named from the start as
// on a FUSE share. At link time the ring's start, its probe and its
// submissions are wrapped: to refuse the ring, to offer no request, to have
// the kernel refuse every request (EINVAL) and to save a file anew while its
// replacement waits. Whatever the ring does or refuses, the files end as a
// run of plain calls leaves them. On a local disk where each file is synced
// on its own, the syncs go on that ring too: a sync that fails there or by
// the plain call, a file's or a folder's, or a kernel that refuses the
// request, is seen.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <liburing.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <string>

#include "batch/run.h"
#include "platform/file_access.h"
#include "platform/linux/durability_linux.h"
#include "tests/batch/form.h"
#include "tests/platform/temporary_fallback_seams_posix.h"
#include "tests/posix_test_support.h"
#include "tests/temp_tree.h"

namespace {

enum class Seam {
    None,
    RefuseStart,
    OfferNothing,
    RefuseEveryRequest,
    SaveWhileWaiting,
    FailFirstSync,
    FailFirstFolderSync,
    RefuseSyncs,
};

Seam seam = Seam::None;
int refused_requests = 0;   // made invalid by the seam before they were sent
int write_ring_waits = 0;   // the write path's waits on its ring
int syncs_sent = 0;         // FSYNC requests the write path sent
int syncs_sent_unwaited = 0;  // of those, files' syncs sent without a wait for them
fs::path saved_while_waiting;

// Every request queued and not yet sent is made one the kernel refuses as
// invalid (an index into registered buffers, which none of these requests
// takes), as a kernel that lacks a request's form would.
void make_queued_requests_invalid(io_uring* ring) {
    for (unsigned at = ring->sq.sqe_head; at != ring->sq.sqe_tail; ++at) {
        ring->sq.sqes[at & *ring->sq.kring_mask].buf_index = 1;
        ++refused_requests;
    }
}

int folder_syncs_failed = 0;

// The syncs queued and not yet sent are counted and, by the seam, the first
// one or the first folder's (a full sync, where files' are of their data)
// made to fail (on a descriptor that is none), or each one made invalid.
void change_queued_syncs(io_uring* ring, unsigned wait_nr) {
    for (unsigned at = ring->sq.sqe_head; at != ring->sq.sqe_tail; ++at) {
        io_uring_sqe& request = ring->sq.sqes[at & *ring->sq.kring_mask];
        if (request.opcode != IORING_OP_FSYNC) {
            continue;
        }
        if (seam == Seam::FailFirstSync && syncs_sent == 0) {
            request.fd = -1;
        }
        if (seam == Seam::FailFirstFolderSync && folder_syncs_failed == 0 &&
            (request.fsync_flags & IORING_FSYNC_DATASYNC) == 0) {
            request.fd = -1;
            ++folder_syncs_failed;
        }
        if (seam == Seam::RefuseSyncs) {
            request.buf_index = 1;
            ++refused_requests;
        }
        if (wait_nr == 0 && (request.fsync_flags & IORING_FSYNC_DATASYNC) != 0) {
            ++syncs_sent_unwaited;
        }
        ++syncs_sent;
    }
}

void save_as_another_program(const fs::path& path) {
    const fs::path saving = path.string() + ".saving";
    std::ofstream(saving, std::ios::binary) << "abc, saved by another program";
    fs::rename(saving, path);
}

class write_ring : public ::testing::Test {
protected:
    TempTree tree;
    void SetUp() override {
        set_ring_use(RingUse::ForcedOn);
        refuse_unnamed_temporaries(EOPNOTSUPP);
    }
    void TearDown() override {
        seam = Seam::None;
        saved_while_waiting.clear();
        disarm_fallback_seams();
        set_ring_use(RingUse::Automatic);
        release_run_settings();
    }
    std::size_t entries() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(tree.root), fs::directory_iterator()));
    }
};

}  // namespace

extern "C" {
int __real_fsync(int fd);

// The plain calls' seam: the first folder's sync fails as a disk would.
int __wrap_fsync(int fd) {
    struct stat about {};
    if (seam == Seam::FailFirstFolderSync && folder_syncs_failed == 0 &&
        ::fstat(fd, &about) == 0 && S_ISDIR(about.st_mode)) {
        ++folder_syncs_failed;
        errno = EIO;
        return -1;
    }
    return __real_fsync(fd);
}

int __real_io_uring_queue_init_params(unsigned entries, io_uring* ring, io_uring_params* params);
io_uring_probe* __real_io_uring_get_probe_ring(io_uring* ring);
int __real_io_uring_submit_and_wait_timeout(io_uring* ring, io_uring_cqe** completion,
                                            unsigned wait_nr, __kernel_timespec* timeout,
                                            sigset_t* mask);

int __wrap_io_uring_queue_init_params(unsigned entries, io_uring* ring, io_uring_params* params) {
    return seam == Seam::RefuseStart ? -EPERM
                                     : __real_io_uring_queue_init_params(entries, ring, params);
}

io_uring_probe* __wrap_io_uring_get_probe_ring(io_uring* ring) {
    return seam == Seam::OfferNothing ? nullptr : __real_io_uring_get_probe_ring(ring);
}

// Only the write path waits this way; the read-ahead's ring is left alone.
int __wrap_io_uring_submit_and_wait_timeout(io_uring* ring, io_uring_cqe** completion,
                                            unsigned wait_nr, __kernel_timespec* timeout,
                                            sigset_t* mask) {
    ++write_ring_waits;
    change_queued_syncs(ring, wait_nr);
    if (seam == Seam::RefuseEveryRequest) {
        make_queued_requests_invalid(ring);
    }
    if (seam == Seam::SaveWhileWaiting && !saved_while_waiting.empty()) {
        save_as_another_program(saved_while_waiting);
        saved_while_waiting.clear();
    }
    return __real_io_uring_submit_and_wait_timeout(ring, completion, wait_nr, timeout, mask);
}
}

// The batch's closes and renames on the ring, or by plain calls wherever the
// ring is refused, offers nothing or refuses each request: every file is
// replaced, none of the named temporaries is left, and the files outside
// the mask and without the text are untouched.
TEST_F(write_ring, puts_every_replacement_in_place_whatever_the_ring_refuses) {
    const struct {
        const char* shows;
        Seam seam;
        bool ring_waited;
        bool requests_refused;
    } cases[] = {
        {"the ring takes every request", Seam::None, true, false},
        {"the ring is refused at its start", Seam::RefuseStart, false, false},
        {"the ring offers no request", Seam::OfferNothing, false, false},
        {"the kernel refuses every request", Seam::RefuseEveryRequest, true, true},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.shows);
        for (int k = 0; k < 70; ++k) {
            const std::string folder = k % 3 == 0 ? "one/" : k % 3 == 1 ? "two/" : "";
            tree.write(folder + "f" + std::to_string(k) + ".txt", k % 2 == 0 ? "abc abc" : "none");
        }
        tree.write("kept.md", "abc");
        seam = each.seam;
        refused_requests = 0;
        write_ring_waits = 0;
        EXPECT_EQ(run(Form{tree.root.string(), "*.txt", "abc", "x"}).text,
                  "Files by mask:70\nFiles changed:35\nErors I/O:0");
        EXPECT_EQ(tree.read("one/f0.txt"), "x x");
        EXPECT_EQ(tree.read("two/f4.txt"), "x x");
        EXPECT_EQ(tree.read("f68.txt"), "x x");
        EXPECT_EQ(tree.read("two/f1.txt"), "none");
        EXPECT_EQ(tree.read("kept.md"), "abc");
        EXPECT_FALSE(last_created_file().name.empty());  // the temporaries had names
        // Nothing but the files and the two folders: no temporary is left.
        EXPECT_EQ(entries(), 2u + 23u + 1u);
        EXPECT_EQ(write_ring_waits > 0, each.ring_waited);
        EXPECT_EQ(refused_requests > 0, each.requests_refused);
        fs::remove_all(tree.root / "one");
        fs::remove_all(tree.root / "two");
        for (const auto& entry : fs::directory_iterator(tree.root)) {
            fs::remove(entry.path());
        }
    }
}

// A file saved by another program while its replacement waits in the batch
// is left as saved and counted as failed: the last look by name before the
// renames finds it changed. The others are replaced.
TEST_F(write_ring, a_file_saved_while_its_replacement_waits_is_left_as_saved) {
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        tree.write(name, "abc");
    }
    seam = Seam::SaveWhileWaiting;
    saved_while_waiting = tree.at("b.txt");
    EXPECT_EQ(run(Form{tree.root.string(), "*.txt", "abc", "x"}).text,
              "Files by mask:3\nFiles changed:2\nErors I/O:1");
    EXPECT_EQ(tree.read("a.txt"), "x");
    EXPECT_EQ(tree.read("b.txt"), "abc, saved by another program");
    EXPECT_EQ(tree.read("c.txt"), "x");
    EXPECT_TRUE(saved_while_waiting.empty());
    EXPECT_EQ(entries(), 3u);
}

// Named temporaries keep interrupts held while they wait in the batch: a
// signal that comes while one is written ends the process only once the
// batch is settled, with every file it replaced new and whole and no
// temporary left beside them.
TEST_F(write_ring, a_signal_while_named_temporaries_wait_leaves_no_stray_name) {
    const std::string big(1 << 20, 'a');
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(::strsignal(signal));
        tree.write("small.txt", "a");
        tree.write("big.txt", big);
        tree.write("other.txt", "a");
        const ChildRun child = run_in_child([&] {
            set_ring_use(RingUse::ForcedOn);
            refuse_unnamed_temporaries(EOPNOTSUPP);
            interrupt_write_after(4096, signal);
            run(Form{tree.root.string(), "*.txt", "a", "b"});
            return true;
        });
        EXPECT_FALSE(child.ran);
        EXPECT_EQ(child.signal, signal);
        EXPECT_TRUE(tree.read("big.txt") == std::string(1 << 20, 'b'));  // a megabyte: not shown
        for (const char* name : {"small.txt", "other.txt"}) {
            const std::string now = tree.read(name);
            EXPECT_TRUE(now == "a" || now == "b") << name << ": " << now;
        }
        EXPECT_EQ(entries(), 3u);
    }
}

namespace {

std::size_t entries_in(const fs::path& folder) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

class local_syncs : public ::testing::Test {
protected:
    TempTree tree;
    void TearDown() override {
        seam = Seam::None;
        set_ring_use(RingUse::Automatic);
        release_run_settings();
    }
    bool syncs_each_file() const {
        const int folder = ::open(tree.root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat about {};
        const bool each = folder >= 0 && ::fstat(folder, &about) == 0 &&
                          durability_of(folder, about.st_dev) == Durability::EachFile;
        if (folder >= 0) {
            ::close(folder);
        }
        return each;
    }
};

}  // namespace

// Where each changed file is synced on its own (no journal orders a rename
// after its data), a batch's syncs of its files and of their folders are
// sent together on the ring unless it is forced off. A file's sync that
// fails there leaves its file as it was and is counted; a folder's sync that
// fails, there or by the plain call, counts the file renamed in it as
// failed, since a power cut could still undo its rename; one the kernel
// refuses is made by the plain call.
TEST_F(local_syncs, are_sent_together_and_each_failure_is_seen) {
    if (!syncs_each_file()) {
        GTEST_SKIP() << "the test folder's file system is not one where each file is synced "
                        "on its own";
    }
    const struct {
        const char* shows;
        RingUse use;
        Seam seam;
        int syncs_on_ring;  // four files and their four folders, each synced once
        const char* report;
        int left_as_they_were;
    } cases[] = {
        {"the ring takes the syncs", RingUse::Automatic, Seam::None, 8,
         "Files by mask:6\nFiles changed:4\nErors I/O:0", 0},
        // The first file met is not renamed: its folder, which holds no other
        // changed file, has nothing to sync.
        {"the first sync fails", RingUse::Automatic, Seam::FailFirstSync, 7,
         "Files by mask:6\nFiles changed:3\nErors I/O:1", 1},
        {"a folder's sync fails on the ring", RingUse::Automatic, Seam::FailFirstFolderSync, 8,
         "Files by mask:6\nFiles changed:3\nErors I/O:1", 0},
        {"a folder's sync fails by the plain call", RingUse::ForcedOff, Seam::FailFirstFolderSync,
         0, "Files by mask:6\nFiles changed:3\nErors I/O:1", 0},
        // Refused once, a kind is not asked again: the folders' syncs are plain.
        {"the kernel refuses the syncs", RingUse::Automatic, Seam::RefuseSyncs, 4,
         "Files by mask:6\nFiles changed:4\nErors I/O:0", 0},
        {"the ring is forced off", RingUse::ForcedOff, Seam::None, 0,
         "Files by mask:6\nFiles changed:4\nErors I/O:0", 0},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.shows);
        const char* const changing[] = {"a/1.txt", "b/2.txt", "c/3.txt", "4.txt"};
        for (const char* name : changing) {
            tree.write(name, "abc");
        }
        tree.write("a/none.txt", "none");
        tree.write("b/none.txt", "none");
        set_ring_use(each.use);
        seam = each.seam;
        syncs_sent = 0;
        refused_requests = 0;
        folder_syncs_failed = 0;
        EXPECT_EQ(run(Form{tree.root.string(), "*.txt", "abc", "x"}).text, each.report);
        EXPECT_EQ(syncs_sent, each.syncs_on_ring);
        EXPECT_EQ(refused_requests, each.seam == Seam::RefuseSyncs ? 4 : 0);
        int left_as_they_were = 0;
        for (const char* name : changing) {
            const std::string now = tree.read(name);
            EXPECT_TRUE(now == "x" || now == "abc") << name << ": " << now;
            left_as_they_were += now == "abc" ? 1 : 0;
        }
        EXPECT_EQ(left_as_they_were, each.left_as_they_were);
        EXPECT_EQ(folder_syncs_failed, each.seam == Seam::FailFirstFolderSync ? 1 : 0);
        EXPECT_EQ(tree.read("a/none.txt"), "none");
        for (const char* made : {"a", "b", "c", "4.txt"}) {
            fs::remove_all(tree.root / made);
        }
        EXPECT_TRUE(fs::is_empty(tree.root));  // no temporary left beside the files
    }
}

// More changed files than a batch holds: each full batch's syncs are sent
// while the walk fills the next, and the batch is settled after. A sync
// that fails there still leaves its file as it was, and only that one; no
// temporary is left; with the ring forced off every sync is a plain call.
TEST_F(local_syncs, of_a_full_batch_are_in_flight_while_the_next_fills) {
    if (!syncs_each_file()) {
        GTEST_SKIP() << "the test folder's file system is not one where each file is synced "
                        "on its own";
    }
    // Room for three full batches' descriptors besides the walk's own.
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    const rlimit saved = limit;
    limit.rlim_cur = std::max<rlim_t>(limit.rlim_cur, std::min<rlim_t>(limit.rlim_max, 4096));
    if (limit.rlim_cur < 2048 || ::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
        GTEST_SKIP() << "the descriptor limit leaves no room for three batches";
    }
    constexpr int kFiles = 300;
    const struct {
        const char* shows;
        RingUse use;
        Seam seam;
        bool sent_ahead;
        const char* report;
    } cases[] = {
        {"every sync done", RingUse::Automatic, Seam::None, true,
         "Files by mask:300\nFiles changed:300\nErors I/O:0"},
        {"the first sync fails", RingUse::Automatic, Seam::FailFirstSync, true,
         "Files by mask:300\nFiles changed:299\nErors I/O:1"},
        {"the ring is forced off", RingUse::ForcedOff, Seam::None, false,
         "Files by mask:300\nFiles changed:300\nErors I/O:0"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.shows);
        for (int k = 0; k < kFiles; ++k) {
            tree.write("d" + std::to_string(k % 3) + "/" + std::to_string(k) + ".txt", "abc");
        }
        set_ring_use(each.use);
        seam = each.seam;
        syncs_sent = 0;
        syncs_sent_unwaited = 0;
        EXPECT_EQ(run(Form{tree.root.string(), "*.txt", "abc", "x"}).text, each.report);
        // Two full batches at least were sent ahead; the last one is settled
        // at once at the end of the walk.
        EXPECT_EQ(syncs_sent_unwaited >= 2, each.sent_ahead) << syncs_sent_unwaited;
        EXPECT_LT(syncs_sent_unwaited, kFiles);
        int left_as_they_were = 0;
        for (int k = 0; k < kFiles; ++k) {
            const std::string now =
                tree.read("d" + std::to_string(k % 3) + "/" + std::to_string(k) + ".txt");
            EXPECT_TRUE(now == "x" || now == "abc") << k << ": " << now;
            left_as_they_were += now == "abc" ? 1 : 0;
        }
        EXPECT_EQ(left_as_they_were, each.seam == Seam::FailFirstSync ? 1 : 0);
        for (const char* made : {"d0", "d1", "d2"}) {
            EXPECT_EQ(entries_in(tree.root / made), static_cast<std::size_t>(kFiles / 3)) << made;
            fs::remove_all(tree.root / made);
        }
    }
    ::setrlimit(RLIMIT_NOFILE, &saved);
}
