// Walker cases that need POSIX file systems: links, FIFOs and sockets,
// permissions, and paths longer than the system takes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "batch/run.h"
#include "tests/batch/recording_rewriter.h"
#include "tests/posix_test_support.h"
#include "tests/temp_tree.h"

namespace {

using Paths = std::vector<std::string>;

void link_at(const TempTree& tree, const std::string& target, const std::string& link) {
    fs::create_symlink(target, tree.at(link));
}

// While it lives the process acts as an ordinary user, for whom permissions
// hold; root passes every permission check.
struct Unprivileged {
    bool dropped = false;
    bool possible = true;
    Unprivileged() {
        if (::geteuid() != 0) {
            return;
        }
        dropped = ::setegid(65534) == 0 && ::seteuid(65534) == 0;
        possible = dropped;
    }
    ~Unprivileged() {
        if (dropped) {
            EXPECT_EQ(::seteuid(0), 0);
            EXPECT_EQ(::setegid(0), 0);
        }
    }
};

}  // namespace

TEST(folder_walk_posix, ends_a_loop_of_folder_links) {
    TempTree tree;
    tree.write("a.txt", "x");
    tree.write("sub/b.txt", "x");
    link_at(tree, "..", "sub/up");
    link_at(tree, ".", "self");
    link_at(tree, tree.root.string(), "sub/absolute");

    const Paths visited = walked_below(tree.folder(), "*.txt");
    ASSERT_EQ(visited.size(), 2u);
    EXPECT_EQ(visited[0], "a.txt");
    EXPECT_EQ(visited[1], "sub/b.txt");
}

TEST(folder_walk_posix, walks_a_folder_linked_twice_once) {
    TempTree tree;
    tree.write("real/inside.txt", "x");
    link_at(tree, "real", "first");
    link_at(tree, tree.at("real").string(), "second");

    const Paths visited = walked_below(tree.folder(), "*.txt");
    ASSERT_EQ(visited.size(), 1u);
    EXPECT_EQ(fs::path(visited[0]).filename(), "inside.txt");
    EXPECT_EQ(run_statistics.files_by_mask, 1u);
}

TEST(folder_walk_posix, hands_over_a_file_reached_under_several_names_once) {
    TempTree tree;
    tree.write("file.txt", "x");
    fs::create_hard_link(tree.at("file.txt"), tree.at("hard.txt"));
    link_at(tree, "file.txt", "soft.txt");
    tree.write("elsewhere/other.txt", "x");
    link_at(tree, "../file.txt", "elsewhere/back.txt");

    EXPECT_EQ(walked_below(tree.folder(), "*.txt").size(), 2u);
    EXPECT_EQ(run_statistics.files_by_mask, 2u);
    // A name the mask refuses does not stand in for the file.
    EXPECT_EQ(walked_below(tree.folder(), "file.*").size(), 1u);
    EXPECT_EQ(walked_below(tree.folder(), "hard.*").size(), 1u);
}

// As Windows lists them: a link that leads nowhere is a file, which fails
// to open.
TEST(folder_walk_posix, counts_a_link_that_leads_nowhere_as_a_file_it_cannot_open) {
    TempTree tree;
    link_at(tree, "missing.txt", "dangling.txt");
    link_at(tree, "loop.txt", "loop.txt");

    EXPECT_EQ(walked_below(tree.folder(), "*.txt"), Paths{});
    EXPECT_EQ(run_statistics.files_by_mask, 2u);
    EXPECT_EQ(run_statistics.io_errors, 2u);
}

TEST(folder_walk_posix, skips_fifos_sockets_and_devices) {
    TempTree tree;
    tree.write("plain.txt", "x");
    ASSERT_EQ(::mkfifo(tree.at("pipe.txt").c_str(), 0644), 0);
    link_at(tree, tree.at("pipe.txt").string(), "pipe-link.txt");
    link_at(tree, "/dev/null", "null.txt");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = tree.at("socket.txt").string();
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    EXPECT_EQ(walked_below(tree.folder(), "*.txt"), (Paths{"plain.txt"}));
    EXPECT_EQ(run_statistics.files_by_mask, 1u);
    EXPECT_EQ(run_statistics.io_errors, 0u);
    ::close(listener);
}

TEST(folder_walk_posix, counts_a_sub_folder_it_cannot_list_as_one_io_error) {
    TempTree tree;
    tree.write("readable.txt", "x");
    tree.write("locked/hidden.txt", "x");
    tree.write("locked/more/hidden.txt", "x");
    fs::permissions(tree.at("locked"), fs::perms::none);
    {
        Unprivileged user;
        if (!user.possible) {
            fs::permissions(tree.at("locked"), fs::perms::owner_all);
            GTEST_SKIP() << "cannot act as an ordinary user";
        }
        EXPECT_EQ(walked_below(tree.folder(), "*.txt"), (Paths{"readable.txt"}));
        EXPECT_EQ(run_statistics.files_by_mask, 1u);
        EXPECT_EQ(run_statistics.io_errors, 1u);
    }
    fs::permissions(tree.at("locked"), fs::perms::owner_all);
}

// Builds folders below the tree by name relative to an open folder, since
// their full paths outgrow what the system takes.
class deep_tree : public ::testing::Test {
protected:
    TempTree tree;
    std::string deepest;  // full path, ending with the separator
    int deepest_fd = -1;

    void SetUp() override {
        deepest = tree.folder();
        deepest_fd = ::open(deepest.c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(deepest_fd, 0);
        const std::string level(100, 'd');
        while (deepest.size() + level.size() + 1 + 10 < kPathLimit) {
            ASSERT_EQ(::mkdirat(deepest_fd, level.c_str(), 0755), 0);
            const int next = ::openat(deepest_fd, level.c_str(), O_RDONLY | O_DIRECTORY);
            ASSERT_GE(next, 0);
            ::close(deepest_fd);
            deepest_fd = next;
            deepest += level + '/';
        }
    }
    void TearDown() override {
        for (const std::string& name : created_files) {
            ::unlinkat(deepest_fd, name.c_str(), 0);
        }
        for (const std::string& name : created_folders) {
            ::unlinkat(deepest_fd, name.c_str(), AT_REMOVEDIR);
        }
        ::close(deepest_fd);
    }

    void file_here(const std::string& name) {
        const int fd = ::openat(deepest_fd, name.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
        created_files.push_back(name);
    }
    void folder_here(const std::string& name) {
        ASSERT_EQ(::mkdirat(deepest_fd, name.c_str(), 0755), 0);
        created_folders.push_back(name);
    }

private:
    std::vector<std::string> created_files;
    std::vector<std::string> created_folders;
};

TEST_F(deep_tree, counts_entries_whose_path_does_not_fit) {
    const std::size_t room = kPathLimit - deepest.size();  // bytes left, terminator included
    file_here("fits.txt");
    file_here(std::string(room - 4, 'f') + ".txt");      // one byte too long
    file_here(std::string(room - 5, 'f') + ".txt");      // just fits
    file_here(std::string(room - 4, 'f') + ".doc");      // too long, not matched
    folder_here(std::string(room - 1, 's'));             // no room for its separator
    folder_here(std::string(room - 2, 's'));             // just fits, empty

    start_recording();
    walk_folder(tree.folder().c_str(), "*.txt");
    ASSERT_EQ(handed_over.size(), 2u);
    for (const std::string& path : handed_over) {
        EXPECT_EQ(path.compare(0, deepest.size(), deepest), 0);
        EXPECT_LT(path.size(), kPathLimit);
    }
    EXPECT_EQ(run_statistics.files_by_mask, 3u);
    EXPECT_EQ(run_statistics.io_errors, 2u);
}

// Each folder is entered through a descriptor of its own, but a deep tree
// keeps only a bounded number open: 300 levels are walked within 64, coming
// back up to every level for the files listed after its sub-folder.
TEST(folder_walk_posix, walks_a_tree_deeper_than_the_descriptors_it_may_hold) {
    TempTree tree;
    std::string level;
    for (int depth = 0; depth < 300; ++depth) {
        level += "d/";
        tree.write(level + "a.txt", "x");
        tree.write(level + "z.txt", "x");
    }
    const ChildRun child = run_in_child([&] {
        const rlimit limit{64, 64};
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
            return false;
        }
        start_recording();
        walk_folder(tree.folder().c_str(), "*.txt");
        return true;
    });
    expect_child_counts(child, 600, 0, 0);
}
