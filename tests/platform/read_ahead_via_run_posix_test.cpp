// Whole runs with files opened and read ahead of their turn: another program
// replacing a file between the two, and the descriptors read-ahead holds.
// posix_fadvise is wrapped at link time, so the replacement happens right
// after a file was opened ahead and before it is read.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "batch/run.h"
#include "tests/batch/form.h"
#include "tests/posix_test_support.h"
#include "tests/temp_tree.h"

namespace {

// Set by a test: the file another program replaces once it is opened ahead.
fs::path replaced_when_hinted;
int hints = 0;

bool is_file(int fd, const fs::path& path) {
    struct stat opened;
    struct stat named;
    return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Saved as a new file under the same name, as editors save.
void save_as_another_program(const fs::path& path) {
    const fs::path saved = path.string() + ".saving";
    std::ofstream(saved, std::ios::binary) << "abc, saved by another program";
    fs::rename(saved, path);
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
        replaced_when_hinted.clear();
        release_run_settings();
    }
};

}  // namespace

extern "C" int __real_posix_fadvise(int fd, off_t offset, off_t length, int advice);

extern "C" int __wrap_posix_fadvise(int fd, off_t offset, off_t length, int advice) {
    ++hints;
    if (!replaced_when_hinted.empty() && is_file(fd, replaced_when_hinted)) {
        save_as_another_program(replaced_when_hinted);
        replaced_when_hinted.clear();
    }
    return __real_posix_fadvise(fd, offset, length, advice);
}

// Saved anew after it was opened ahead, the file is opened again at its
// turn and edited as saved, as a run without read-ahead takes it; the old
// content is never written over the new. Without read-ahead nothing is
// hinted.
TEST_F(read_ahead_posix, a_file_saved_after_it_was_opened_ahead_is_taken_as_saved) {
    struct Case {
        std::size_t depth;
        const char* report;
        const char* b_after;
        bool hinted;
    };
    const Case cases[] = {
        {32, "Files by mask:3\nFiles changed:3\nErors I/O:0", "x, saved by another program", true},
        {0, "Files by mask:3\nFiles changed:3\nErors I/O:0", "x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
            tree.write(name, "abc");
        }
        set_read_ahead_depth(c.depth);
        replaced_when_hinted = tree.at("b.txt");
        hints = 0;
        EXPECT_EQ(run(Form{tree.root.string(), "*.txt", "abc", "x"}).text, c.report);
        EXPECT_EQ(tree.read("a.txt"), "x");
        EXPECT_EQ(tree.read("b.txt"), c.b_after);
        EXPECT_EQ(tree.read("c.txt"), "x");
        EXPECT_EQ(hints > 0, c.hinted);
        // No temporary is left beside the files.
        EXPECT_EQ(std::distance(fs::directory_iterator(tree.root), fs::directory_iterator()), 3);
        fs::remove(tree.at("b.txt"));
    }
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
