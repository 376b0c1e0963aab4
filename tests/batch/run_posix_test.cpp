// Whole runs through the real rewriter over trees only POSIX file systems
// build: every file edited at most once, whatever names lead to it.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <fstream>
#include <string>

#include "batch/run.h"
#include "form.h"
#include "tests/temp_tree.h"

namespace {

class run_posix : public ::testing::Test {
protected:
    TempTree tree;
    void TearDown() override { release_run_settings(); }

    // Insert modes show a second edit of the same file at once.
    std::string insert_before(const char* mask) {
        Form form{tree.root.string(), mask, "abc", "["};
        form.replace_selected = false;
        form.insert_before_selected = true;
        return run(form).text;
    }
};

}  // namespace

TEST_F(run_posix, edits_each_file_once_whatever_names_lead_to_it) {
    tree.write("file.txt", "abc");
    fs::create_hard_link(tree.at("file.txt"), tree.at("hard.txt"));
    tree.write("sub/target.txt", "abc");
    // Whichever the listing gives first, the file is replaced by a new one
    // before the other name is met.
    fs::create_symlink("sub/target.txt", tree.at("soft.txt"));
    fs::create_symlink("sub", tree.at("again"));
    fs::create_symlink("..", tree.at("sub/up"));

    EXPECT_EQ(insert_before("*.txt"), "Files by mask:2\nFiles changed:2\nErors I/O:0");
    EXPECT_EQ(tree.read("file.txt"), "[abc");
    EXPECT_EQ(tree.read("hard.txt"), "[abc");
    EXPECT_EQ(tree.read("sub/target.txt"), "[abc");
    EXPECT_TRUE(fs::is_symlink(tree.at("soft.txt")));
}

// The run renames new files into the folder it is listing; none of them may
// come back as an entry to edit.
TEST_F(run_posix, edits_every_file_of_a_busy_folder_once) {
    for (int k = 0; k < 300; ++k) {
        tree.write("f" + std::to_string(k) + ".txt", "abc");
    }
    EXPECT_EQ(insert_before("*.txt"), "Files by mask:300\nFiles changed:300\nErors I/O:0");
    for (int k = 0; k < 300; ++k) {
        ASSERT_EQ(tree.read("f" + std::to_string(k) + ".txt"), "[abc") << k;
    }
}

TEST_F(run_posix, counts_a_link_that_leads_nowhere_as_an_io_error) {
    tree.write("real.txt", "abc");
    fs::create_symlink("missing.txt", tree.at("dangling.txt"));
    EXPECT_EQ(insert_before("*.txt"), "Files by mask:2\nFiles changed:1\nErors I/O:1");
    EXPECT_EQ(tree.read("real.txt"), "[abc");
}

TEST_F(run_posix, neither_counts_nor_opens_a_fifo) {
    tree.write("real.txt", "abc");
    ASSERT_EQ(::mkfifo(tree.at("pipe.txt").c_str(), 0644), 0);
    EXPECT_EQ(insert_before("*.txt"), "Files by mask:1\nFiles changed:1\nErors I/O:0");
}

// A link planted by another user in a tree that user can write into: root's
// run follows a link only when the link is the user's own or its target's
// owner's, at every hop, to files and to folders.
TEST_F(run_posix, follows_a_link_only_when_owned_by_the_user_or_the_target_s_owner) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to plant links of another user";
    }
    TempTree outside;
    outside.write("secret.txt", "abc");
    outside.write("dir/inner.txt", "abc");
    outside.write("nobodys.txt", "abc");
    ASSERT_EQ(::chown(outside.at("nobodys.txt").c_str(), 65534, 65534), 0);
    tree.write("plain.txt", "abc");
    const auto plant = [&](const fs::path& target, const char* name, uid_t owner) {
        fs::create_symlink(target, tree.at(name));
        ASSERT_EQ(::lchown(tree.at(name).c_str(), owner, owner), 0);
    };
    plant(outside.at("secret.txt"), "x.txt", 65534);         // refused: a file link
    plant(outside.at("dir"), "sub", 65534);                  // refused: a folder link
    plant("sub/inner.txt", "hop.txt", 0);                    // refused at its second hop
    plant(outside.at("nobodys.txt"), "theirs.txt", 65534);   // followed: the target is theirs

    EXPECT_EQ(insert_before("*.txt"), "Files by mask:4\nFiles changed:2\nErors I/O:3");
    EXPECT_EQ(tree.read("plain.txt"), "[abc");
    EXPECT_EQ(outside.read("nobodys.txt"), "[abc");
    EXPECT_EQ(outside.read("secret.txt"), "abc");
    EXPECT_EQ(outside.read("dir/inner.txt"), "abc");
}

// Two tmpfs layers under an overlay with xino off: inode numbers repeat
// between the layers, and the listing's numbers alone would take files of
// one layer for files of the other already handled.
class overlay_mount {
public:
    explicit overlay_mount(const TempTree& tree) : tree_(tree) {
        for (const char* name : {"lower", "upper", "merged"}) {
            tree.folder_at(name);
        }
        layers_ = ::mount("none", tree.at("lower").c_str(), "tmpfs", 0, nullptr) == 0 &&
                  ::mount("none", tree.at("upper").c_str(), "tmpfs", 0, nullptr) == 0;
        if (!layers_) {
            return;
        }
        tree.folder_at("upper/data");
        tree.folder_at("upper/work");
        for (int k = 0; k < 20; ++k) {
            tree.write("lower/low" + std::to_string(k) + ".txt", "abc");
            tree.write("upper/data/up" + std::to_string(k) + ".txt", "abc");
        }
        const std::string options = "lowerdir=" + tree.at("lower").string() +
                                    ",upperdir=" + tree.at("upper/data").string() +
                                    ",workdir=" + tree.at("upper/work").string() + ",xino=off";
        mounted_ = ::mount("overlay", tree.at("merged").c_str(), "overlay", 0,
                           options.c_str()) == 0;
    }
    ~overlay_mount() {
        for (const char* name : {"merged", "upper", "lower"}) {
            unmount(tree_.at(name).c_str());
        }
    }
    overlay_mount(const overlay_mount&) = delete;
    overlay_mount& operator=(const overlay_mount&) = delete;
    bool mounted() const { return layers_ && mounted_; }

private:
    // The run's last closes may be made by the kernel's workers, which let
    // go of a file a moment later: the mount can be busy just after a run.
    static void unmount(const char* path) {
        for (int tries = 0; tries < 200; ++tries) {
            if (::umount(path) == 0 || errno != EBUSY) {
                return;
            }
            ::usleep(10000);
        }
        ::umount2(path, MNT_DETACH);
    }

    const TempTree& tree_;
    bool layers_ = false;
    bool mounted_ = false;
};

TEST_F(run_posix, edits_every_file_of_an_overlay_whose_layers_repeat_inode_numbers) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to mount an overlay";
    }
    overlay_mount overlay(tree);
    if (!overlay.mounted()) {
        GTEST_SKIP() << "cannot mount tmpfs and overlay here";
    }
    Form form{tree.at("merged").string(), "*.txt", "abc", "x"};
    EXPECT_EQ(run(form).text, "Files by mask:40\nFiles changed:40\nErors I/O:0");
}

namespace {

constexpr time_t kLongAgo = 1000000;

void set_old_access_time(const fs::path& path) {
    const timespec times[2] = {{kLongAgo, 0}, {0, UTIME_OMIT}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

time_t access_time(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_atime;
}

// Lists the folder and reads the file as any program would.
void list_and_read(const fs::path& folder, const fs::path& file) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        (void)entry;
    }
    std::ifstream(file).get();
}

}  // namespace

// A run reads every folder and file of the tree, and records the access
// time of none of them where its user owns them: on a large tree each
// would be one more inode written back.
TEST_F(run_posix, records_no_access_time_of_what_it_only_reads) {
    tree.write("sub/a.txt", "nothing to find");
    tree.write("b.txt", "nothing to find");
    const fs::path read_only[] = {tree.root, tree.at("sub"), tree.at("sub/a.txt"), tree.at("b.txt")};
    for (const fs::path& path : read_only) {
        set_old_access_time(path);
    }
    EXPECT_EQ(run(Form{tree.root.string(), "*.txt", "abc", "x"}).text,
              "Files by mask:2\nFiles changed:0\nErors I/O:0");
    for (const fs::path& path : read_only) {
        EXPECT_EQ(access_time(path), kLongAgo) << path;
    }
    list_and_read(tree.at("sub"), tree.at("sub/a.txt"));
    if (access_time(tree.at("sub")) == kLongAgo || access_time(tree.at("sub/a.txt")) == kLongAgo) {
        GTEST_SKIP() << "the test folder's file system records no access times";
    }
}
