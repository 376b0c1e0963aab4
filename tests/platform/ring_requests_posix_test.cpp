// The ring's requests as the kernel under the tests does them, one at a time
// in a folder of TMPDIR (point it at a user-space file system to check one):
// the setup flags, the request kinds offered, and what the read-ahead and a
// share's write path rely on. scripts/test-on-kernel.sh runs these on an
// older kernel too; each test says on standard output what it found.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <liburing.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "tests/temp_tree.h"

namespace {

const std::string kContent = "abc, as written before the ring reads it\n";

constexpr unsigned kDeferred = IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_DEFER_TASKRUN;

// Set up as the program sets its ring up: deferred completions where the
// kernel takes the flags, plain otherwise.
struct OneRing {
    io_uring ring{};
    int deferred_refused = 0;  // the error the deferred setup failed with
    int refused = 0;           // the error setting it up failed with; 0: it runs

    OneRing() {
        io_uring_params deferred{};
        deferred.flags = kDeferred;
        deferred_refused = -io_uring_queue_init_params(8, &ring, &deferred);
        if (deferred_refused != 0) {
            io_uring_params plain{};
            refused = -io_uring_queue_init_params(8, &ring, &plain);
        }
    }
    ~OneRing() {
        if (refused == 0) {
            io_uring_queue_exit(&ring);
        }
    }
    OneRing(const OneRing&) = delete;
    OneRing& operator=(const OneRing&) = delete;

    io_uring_sqe* request() { return io_uring_get_sqe(&ring); }

    // Submits the one request filled in and returns its result.
    int result() {
        io_uring_submit(&ring);
        io_uring_cqe* completion = nullptr;
        int waited;
        while ((waited = io_uring_wait_cqe(&ring, &completion)) == -EINTR) {
        }
        if (waited != 0) {
            return waited;
        }
        const int res = completion->res;
        io_uring_cqe_seen(&ring, completion);
        return res;
    }

    bool offers(int op) {
        io_uring_probe* probe = io_uring_get_probe_ring(&ring);
        const bool offered = probe != nullptr && io_uring_opcode_supported(probe, op);
        if (probe != nullptr) {
            io_uring_free_probe(probe);
        }
        return offered;
    }
};

std::string said(int result) { return result >= 0 ? "done" : std::strerror(-result); }

void tell(const std::string& what, const std::string& found) {
    std::printf("ring check: %s: %s\n", what.c_str(), found.c_str());
}

#define SKIP_WITHOUT_RING(one)                                                              \
    if ((one).refused != 0) {                                                               \
        GTEST_SKIP() << "the system refuses the ring: " << std::strerror((one).refused);    \
    }

struct Kind {
    const char* name;
    int op;
    bool relied_on;  // the read-ahead does without the ring when it is missing
};

TEST(ring_requests, setup_flags_and_request_kinds) {
    OneRing one;
    tell("SINGLE_ISSUER | DEFER_TASKRUN", said(-one.deferred_refused));
    SKIP_WITHOUT_RING(one);

    const Kind kinds[] = {
        {"OPENAT", IORING_OP_OPENAT, true},       {"READ", IORING_OP_READ, true},
        {"STATX", IORING_OP_STATX, false},        {"CLOSE", IORING_OP_CLOSE, false},
        {"LINKAT", IORING_OP_LINKAT, false},      {"RENAMEAT", IORING_OP_RENAMEAT, false},
        {"FSYNC", IORING_OP_FSYNC, false},        {"FSETXATTR", IORING_OP_FSETXATTR, false},
        {"WRITE", IORING_OP_WRITE, false},        {"UNLINKAT", IORING_OP_UNLINKAT, false},
        // Newer than the headers built against (6.8 and later).
        {"FIXED_FD_INSTALL", 54, false},
    };
    for (const Kind& kind : kinds) {
        const bool offered = one.offers(kind.op);
        tell(std::string("offers ") + kind.name, offered ? "yes" : "no");
        if (kind.relied_on) {
            EXPECT_TRUE(offered) << kind.name;
        }
    }
}

// The read-ahead opens without blocking on a FIFO's writer; a file system
// that takes the flag to heart answers the READ with EAGAIN, after which the
// descriptor is made blocking and read again.
TEST(ring_requests, read_after_a_nonblocking_open) {
    TempTree tree;
    tree.write("a.txt", kContent);
    OneRing one;
    SKIP_WITHOUT_RING(one);

    // The ring reads the names when the request is submitted: they live on.
    const std::string name = tree.at("a.txt").string();
    io_uring_prep_openat(one.request(), AT_FDCWD, name.c_str(),
                         O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    const int fd = one.result();
    ASSERT_GE(fd, 0) << said(fd);

    std::string block(kContent.size() + 16, '\0');
    io_uring_prep_read(one.request(), fd, block.data(), static_cast<unsigned>(block.size()), 0);
    int got = one.result();
    tell("READ after an O_NONBLOCK open", said(got));
    if (got == -EAGAIN) {
        ASSERT_EQ(::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK), 0);
        io_uring_prep_read(one.request(), fd, block.data(), static_cast<unsigned>(block.size()),
                           0);
        got = one.result();
        tell("READ once made blocking", said(got));
    }
    ASSERT_EQ(got, static_cast<int>(kContent.size())) << said(got);
    EXPECT_EQ(block.substr(0, kContent.size()), kContent);

    io_uring_prep_close(one.request(), fd);
    EXPECT_EQ(one.result(), 0);
}

// Behind latency the identity comes from the ring's STATX on the opened
// descriptor: it must name the same file fstat does.
TEST(ring_requests, statx_of_an_opened_descriptor_is_its_fstat) {
    TempTree tree;
    tree.write("a.txt", kContent);
    OneRing one;
    SKIP_WITHOUT_RING(one);
    const int fd = ::open(tree.at("a.txt").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);

    struct statx look{};
    io_uring_prep_statx(one.request(), fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW,
                        STATX_TYPE | STATX_INO | STATX_SIZE | STATX_MTIME, &look);
    const int got = one.result();
    tell("STATX with AT_EMPTY_PATH on a descriptor", said(got));
    struct stat opened{};
    ASSERT_EQ(::fstat(fd, &opened), 0);
    ::close(fd);
    if (got == -EINVAL || got == -EOPNOTSUPP) {
        GTEST_SKIP() << "STATX refused (" << said(got) << "): the read-ahead uses fstat";
    }
    ASSERT_EQ(got, 0) << said(got);
    EXPECT_EQ(look.stx_ino, opened.st_ino);
    EXPECT_EQ(makedev(look.stx_dev_major, look.stx_dev_minor), opened.st_dev);
    EXPECT_EQ(look.stx_size, static_cast<std::uint64_t>(opened.st_size));
    EXPECT_EQ(look.stx_mtime.tv_sec, opened.st_mtim.tv_sec);
    EXPECT_EQ(look.stx_mtime.tv_nsec, static_cast<std::uint32_t>(opened.st_mtim.tv_nsec));
}

// A changed file's write path on a share: the temporary's data made durable,
// an attribute carried, the temporary named (an unnamed one is linked, by
// its descriptor or through /proc) and renamed over the file. Each request
// either works or is refused with an error the program falls back on.
TEST(ring_requests, write_path_of_a_changed_file) {
    TempTree tree;
    tree.write("a.txt", "before");
    OneRing one;
    SKIP_WITHOUT_RING(one);
    const auto refusal = [](int got) { return got == -EINVAL || got == -EOPNOTSUPP; };
    // The ring reads the names when the request is submitted: they live on.
    const std::string name = tree.at("a.txt").string();
    const std::string temporary = tree.at("a.txt.tmp").string();

    int fd = ::open(tree.root.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    const bool unnamed = fd >= 0;
    tell("O_TMPFILE in the folder", unnamed ? "done" : std::strerror(errno));
    if (!unnamed) {
        fd = ::open(temporary.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    }
    ASSERT_GE(fd, 0) << std::strerror(errno);
    ASSERT_EQ(::write(fd, kContent.data(), kContent.size()),
              static_cast<ssize_t>(kContent.size()));

    io_uring_prep_fsync(one.request(), fd, IORING_FSYNC_DATASYNC);
    int got = one.result();
    tell("FSYNC (data)", said(got));
    EXPECT_TRUE(got == 0 || refusal(got)) << said(got);

    static const char kValue[] = "carried";
    io_uring_prep_fsetxattr(one.request(), fd, "user.tessaline", kValue, 0, sizeof kValue);
    got = one.result();
    tell("FSETXATTR user.*", said(got));
    if (got == 0) {
        char back[sizeof kValue] = {};
        EXPECT_EQ(::fgetxattr(fd, "user.tessaline", back, sizeof back),
                  static_cast<ssize_t>(sizeof kValue));
        EXPECT_STREQ(back, kValue);
    } else {
        // The plain call says the same where the file system has no such names.
        const int plain = ::fsetxattr(fd, "user.tessaline", kValue, sizeof kValue, 0);
        tell("fsetxattr user.* (plain call)", plain == 0 ? "done" : std::strerror(errno));
        EXPECT_TRUE(refusal(got) || (plain != 0 && -got == errno)) << said(got);
    }

    if (unnamed) {
        io_uring_prep_linkat(one.request(), fd, "", AT_FDCWD, temporary.c_str(),
                             AT_EMPTY_PATH);
        got = one.result();
        tell("LINKAT by descriptor (AT_EMPTY_PATH)", said(got));
        if (got != 0) {
            const std::string proc_name = "/proc/self/fd/" + std::to_string(fd);
            io_uring_prep_linkat(one.request(), AT_FDCWD, proc_name.c_str(), AT_FDCWD,
                                 temporary.c_str(), AT_SYMLINK_FOLLOW);
            got = one.result();
            tell("LINKAT through /proc/self/fd", said(got));
        }
        ASSERT_EQ(got, 0) << said(got);
    }
    ::close(fd);

    io_uring_prep_renameat(one.request(), AT_FDCWD, temporary.c_str(), AT_FDCWD, name.c_str(),
                           0);
    got = one.result();
    tell("RENAMEAT over the file", said(got));
    ASSERT_EQ(got, 0) << said(got);
    EXPECT_EQ(tree.read("a.txt"), kContent);
    EXPECT_FALSE(fs::exists(tree.at("a.txt.tmp")));

    const int folder = ::open(tree.root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    io_uring_prep_fsync(one.request(), folder, 0);
    got = one.result();
    tell("FSYNC of the folder", said(got));
    EXPECT_TRUE(got == 0 || refusal(got)) << said(got);
    ::close(folder);
}

}  // namespace
