// Whole runs with files opened and read ahead of their turn: another program
// replacing a file between the two, the descriptors read-ahead holds, and a
// system that refuses the ring. posix_fadvise (the plain way's hint) and the
// ring's submissions are wrapped at link time, so the replacement happens
// right after a file was opened ahead and before it is read; the ring's
// start is wrapped to refuse it, and the look at whether a file is in the
// page cache (preadv2 without waiting) to answer that it is not.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <liburing.h>
#include <sys/resource.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/uio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "batch/run.h"
#include "tests/batch/form.h"
#include "tests/posix_test_support.h"
#include "tests/ring_use_from_environment.h"
#include "tests/temp_tree.h"

namespace {

// Set by a test: the file another program replaces once it is opened ahead.
fs::path replaced_when_opened;
int hints = 0;
int submissions = 0;
int refused_ring = 0;  // the error the ring's start fails with; 0: started
// Every this many-th look at whether a file is cached answers "not cached";
// 0: every look is answered as the page cache holds.
int uncached_every = 0;
int cache_looks = 0;

bool is_file(int fd, const fs::path& path) {
    struct stat opened;
    struct stat named;
    return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// A tree in memory is read ahead only on a ring forced on.
bool nothing_read_ahead_in(const fs::path& root) {
    struct statfs kind;
    return !ring_chosen_is("on") && ::statfs(root.c_str(), &kind) == 0 &&
           (kind.f_type == TMPFS_MAGIC || kind.f_type == RAMFS_MAGIC);
}

// Saved as a new file under the same name, as editors save.
void save_as_another_program(const fs::path& path) {
    const fs::path saved = path.string() + ".saving";
    std::ofstream(saved, std::ios::binary) << "abc, saved by another program";
    fs::rename(saved, path);
}

// Once the file is open in this process, however it was opened ahead.
void save_once_opened(int fd) {
    if (!replaced_when_opened.empty() && is_file(fd, replaced_when_opened)) {
        save_as_another_program(replaced_when_opened);
        replaced_when_opened.clear();
    }
}

// A ring's open completes on its own time: every descriptor is looked at.
void save_once_opened_on_ring() {
    for (int fd = 3; fd < 256 && !replaced_when_opened.empty(); ++fd) {
        save_once_opened(fd);
    }
}

bool starts_in_page_cache(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    unsigned char byte;
    iovec into{&byte, 1};
    const bool cached = fd >= 0 && ::preadv2(fd, &into, 1, 0, RWF_NOWAIT) == 1;
    if (fd >= 0) {
        ::close(fd);
    }
    return cached;
}

// Written back first: only clean pages leave the cache when asked to.
bool put_out_of_page_cache(const fs::path& root, const std::vector<fs::path>& files) {
    const int root_fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root_fd < 0 || ::syncfs(root_fd) != 0) {
        return false;
    }
    ::close(root_fd);
    for (const fs::path& path : files) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close(fd);
        }
    }
    return !starts_in_page_cache(files.back());
}

class read_ahead_posix : public ::testing::Test {
protected:
    TempTree tree;
    void TearDown() override {
        set_read_ahead_depth(32);
        use_ring_as_environment_says();
        replaced_when_opened.clear();
        refused_ring = 0;
        uncached_every = 0;
        release_run_settings();
    }
};

}  // namespace

extern "C" {
int __real_posix_fadvise(int fd, off_t offset, off_t length, int advice);
int __real_io_uring_submit(io_uring* ring);
int __real_io_uring_submit_and_wait(io_uring* ring, unsigned wait_nr);
int __real_io_uring_queue_init_params(unsigned entries, io_uring* ring, io_uring_params* params);
ssize_t __real_preadv2(int fd, const iovec* into, int count, off_t offset, int flags);

ssize_t __wrap_preadv2(int fd, const iovec* into, int count, off_t offset, int flags) {
    if ((flags & RWF_NOWAIT) != 0 && uncached_every > 0 && ++cache_looks % uncached_every == 0) {
        errno = EAGAIN;
        return -1;
    }
    return __real_preadv2(fd, into, count, offset, flags);
}

int __wrap_posix_fadvise(int fd, off_t offset, off_t length, int advice) {
    ++hints;
    save_once_opened(fd);
    return __real_posix_fadvise(fd, offset, length, advice);
}

int __wrap_io_uring_submit(io_uring* ring) {
    ++submissions;
    const int submitted = __real_io_uring_submit(ring);
    save_once_opened_on_ring();
    return submitted;
}

int __wrap_io_uring_submit_and_wait(io_uring* ring, unsigned wait_nr) {
    ++submissions;
    const int submitted = __real_io_uring_submit_and_wait(ring, wait_nr);
    save_once_opened_on_ring();
    return submitted;
}

int __wrap_io_uring_queue_init_params(unsigned entries, io_uring* ring, io_uring_params* params) {
    return refused_ring != 0 ? -refused_ring : __real_io_uring_queue_init_params(entries, ring, params);
}
}

// Saved anew after it was opened ahead (its open submitted to the ring, or
// made and hinted), the file is opened again at its turn and edited as
// saved, as a run without read-ahead takes it; the old content is never
// written over the new. Without read-ahead nothing is opened ahead.
TEST_F(read_ahead_posix, a_file_saved_after_it_was_opened_ahead_is_taken_as_saved) {
    if (nothing_read_ahead_in(tree.root)) {
        GTEST_SKIP() << "nothing is read ahead of a tree in memory unless the ring is forced on";
    }
    struct Case {
        std::size_t depth;
        const char* b_after;
        bool read_ahead;
    };
    const Case cases[] = {
        {32, "x, saved by another program", true},
        {0, "x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
            tree.write(name, "abc");
        }
        set_read_ahead_depth(c.depth);
        replaced_when_opened = tree.at("b.txt");
        hints = 0;
        submissions = 0;
        EXPECT_EQ(run(Form{tree.root.string(), "*.txt", "abc", "x"}).text,
                  "Files by mask:3\nFiles changed:3\nErors I/O:0");
        EXPECT_EQ(tree.read("a.txt"), "x");
        EXPECT_EQ(tree.read("b.txt"), c.b_after);
        EXPECT_EQ(tree.read("c.txt"), "x");
        EXPECT_EQ(hints + submissions > 0, c.read_ahead);
        // No temporary is left beside the files.
        EXPECT_EQ(std::distance(fs::directory_iterator(tree.root), fs::directory_iterator()), 3);
        fs::remove(tree.at("b.txt"));
    }
}

// A system that refuses the ring (no such call, forbidden by policy, locked
// memory short) reads ahead the plain way, with the same results.
TEST_F(read_ahead_posix, a_refused_ring_leaves_the_plain_read_ahead) {
    for (const int refusal : {ENOSYS, EPERM, ENOMEM}) {
        SCOPED_TRACE(refusal);
        for (int k = 0; k < 40; ++k) {
            tree.write("f" + std::to_string(k) + ".txt", k % 2 == 0 ? "abc abc" : "none");
        }
        set_ring_use(RingUse::ForcedOn);
        refused_ring = refusal;
        hints = 0;
        submissions = 0;
        EXPECT_EQ(run(Form{tree.root.string(), "*.txt", "abc", "x"}).text,
                  "Files by mask:40\nFiles changed:20\nErors I/O:0");
        EXPECT_EQ(tree.read("f0.txt"), "x x");
        EXPECT_EQ(tree.read("f1.txt"), "none");
        EXPECT_GT(hints, 0);
        EXPECT_EQ(submissions, 0);
    }
}

// A tree written just before the run now and then has a file whose start
// reads as not cached: such a lone file neither starts reading ahead again
// nor ends the warmth, which costs a hint, a look by name and a descriptor
// held per file (about one file in ten on 200,000 files just copied). Files
// found not cached one after the other are a cold tree, still read ahead.
TEST_F(read_ahead_posix, a_warm_tree_with_a_lone_uncached_file_is_not_read_ahead) {
    if (nothing_read_ahead_in(tree.root)) {
        GTEST_SKIP() << "nothing is read ahead of a tree in memory unless the ring is forced on";
    }
    if (ring_chosen_is("share")) {
        GTEST_SKIP() << "behind latency every file is read ahead, however warm the cache is";
    }
    constexpr int kFiles = 800;
    for (int k = 0; k < kFiles; ++k) {
        tree.write("f" + std::to_string(k) + ".txt", k % 100 == 0 ? "abc" : "none");
    }
    struct Case {
        int uncached_every;
        bool read_ahead_throughout;
    };
    for (const Case c : {Case{7, false}, Case{1, true}}) {
        SCOPED_TRACE(c.uncached_every);
        set_ring_use(RingUse::Automatic);
        refused_ring = ENOSYS;  // read ahead the plain way, where each file is one hint
        uncached_every = c.uncached_every;
        cache_looks = 0;
        hints = 0;
        EXPECT_EQ(run(Form{tree.root.string(), "*.txt", "abc", "x"}).text,
                  "Files by mask:800\nFiles changed:8\nErors I/O:0");
        // Until the first looks find the tree warm, at most the depth ahead
        // of them is hinted.
        EXPECT_EQ(hints > 200, c.read_ahead_throughout) << hints << " hints";
        for (int k = 0; k < kFiles; k += 100) {
            tree.write("f" + std::to_string(k) + ".txt", "abc");
        }
    }
}

// With the ring, every file's content is handed over whole, however its size
// compares with a block's slack; one larger than may be in flight is read at
// its turn.
TEST_F(read_ahead_posix, contents_read_on_the_ring_are_whole) {
    const std::size_t sizes[] = {0, 1, 4095, 4096, 4097, 1 << 20, (9 << 20) + 3};
    for (const std::size_t size : sizes) {
        std::string content(size, 'y');
        if (size >= 3) {
            content.replace(size - 3, 3, "abc");
        }
        tree.write("s" + std::to_string(size) + ".txt", content);
    }
    set_ring_use(RingUse::ForcedOn);
    submissions = 0;
    EXPECT_EQ(run(Form{tree.root.string(), "*.txt", "abc", "x"}).text,
              "Files by mask:7\nFiles changed:5\nErors I/O:0");
    for (const std::size_t size : sizes) {
        SCOPED_TRACE(size);
        const std::string after = tree.read("s" + std::to_string(size) + ".txt");
        if (size < 3) {
            EXPECT_EQ(after, std::string(size, 'y'));
        } else {
            EXPECT_EQ(after, std::string(size - 3, 'y') + "x");
        }
    }
    EXPECT_GT(submissions, 0);
}

// Read-ahead holds at most its depth of files open and stops short of the
// descriptor limit, so a deep tree of full folders is walked within the same
// limit as without it. The tree is put out of the page cache first, as
// nothing is read ahead of a tree found there.
TEST_F(read_ahead_posix, walks_a_deep_tree_of_full_folders_within_the_descriptor_limit) {
    std::string level;
    std::vector<fs::path> files;
    for (int depth = 0; depth < 100; ++depth) {
        level += "d/";
        for (int k = 0; k < 40; ++k) {
            tree.write(level + "f" + std::to_string(k) + ".txt", "abc");
            files.push_back(tree.at(level + "f" + std::to_string(k) + ".txt"));
        }
    }
    if (!put_out_of_page_cache(tree.root, files)) {
        GTEST_SKIP() << "the page cache cannot be emptied here (a file system in memory)";
    }
    const ChildRun child = run_in_child([&] {
        const rlimit limit{64, 64};
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
            return false;
        }
        return !run(Form{tree.root.string(), "*.txt", "abc", "x"}).is_error;
    });
    expect_child_counts(child, 4000, 4000, 0);
    EXPECT_EQ(tree.read(level + "f39.txt"), "x");
}
