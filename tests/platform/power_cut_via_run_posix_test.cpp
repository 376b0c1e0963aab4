// A power cut after a run and in the middle of one, on loop images of the
// file systems people keep their files on: afterwards every file is byte for
// byte its old content or its new one, none is empty, and no name but the
// files' own is left. After a run that ended, every change is on the disk
// even when the journal's last entries are lost.
// Needs root (loop devices, mounts); a row whose file system cannot be made
// here, or has no shutdown ioctl in this kernel, says why it is skipped.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "batch/run.h"
#include "power_cut_seam_posix.h"
#include "tests/engine_test_support.h"
#include "tests/test_files.h"

namespace {

namespace fs = std::filesystem;

struct FileSystem {
    const char* name;
    const char* make;     // makes the file system on the device given last
    const char* options;  // mount options
};

std::ostream& operator<<(std::ostream& out, const FileSystem& system) {
    return out << system.name;
}

bool shell(const std::string& command) { return std::system(command.c_str()) == 0; }

std::string shell_output(const std::string& command) {
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
            output += buffer;
        }
        ::pclose(pipe);
    }
    while (!output.empty() && output.back() == '\n') {
        output.pop_back();
    }
    return output;
}

// An image in the test's own folder on a loop device of its own, so that
// tests running at once never share one; unmounted and released however
// the test ends.
class MountedImage {
public:
    explicit MountedImage(const FileSystem& system) : system_(system) {}
    ~MountedImage() {
        unmount();
        if (!device_.empty()) {
            shell("losetup -d " + device_);
        }
    }
    MountedImage(const MountedImage&) = delete;
    MountedImage& operator=(const MountedImage&) = delete;

    // Empty when all went well, else why the row cannot run here.
    std::string make() {
        const fs::path image = folder_ / "image";
        fs::create_directory(mount_);
        if (!shell("truncate -s 320M " + image.string())) {
            return "cannot make an image file";
        }
        device_ = shell_output("losetup -f --show " + image.string() + " 2>/dev/null");
        if (device_.empty()) {
            return "loop devices are refused here";
        }
        if (!shell(std::string(system_.make) + ' ' + device_ + " >/dev/null 2>&1")) {
            return std::string("cannot make ") + system_.name + " (is its mkfs installed?)";
        }
        return mount() ? "" : std::string("cannot mount ") + system_.name;
    }

    bool mount() {
        mounted_ = shell("mount -o " + std::string(system_.options) + ' ' + device_ + ' ' +
                         mount_.string());
        return mounted_;
    }

    // The kernel lets go of what a ring's requests held only after the ring
    // is gone, so the file system can be busy for a moment after a run.
    void unmount() {
        if (!mounted_) {
            return;
        }
        for (int tries = 1; !shell("umount " + mount_.string() + " 2>/dev/null") && tries < 50;
             ++tries) {
            ::usleep(100 * 1000);
        }
        mounted_ = false;
    }

    const fs::path& mount_point() const { return mount_; }

private:
    FileSystem system_;
    TempFolder folder_;
    fs::path mount_ = folder_ / "mount";
    std::string device_;
    bool mounted_ = false;
};

constexpr int kFolders = 3;
constexpr int kFilesPerFolder = 100;

std::string relative_name(int folder, int file) {
    return "folder" + std::to_string(folder) + "/file" + std::to_string(file) + ".txt";
}

// Sizes from 1 KB to 90 KB; every one grows by its edits.
std::string old_content(int folder, int file) {
    const int index = folder * kFilesPerFolder + file;
    const std::size_t size = 1000 + static_cast<std::size_t>(index) * 2971 % 89000;
    std::string text;
    while (text.size() < size) {
        text += "line " + std::to_string(text.size()) + " sandpiper\n";
    }
    return text;
}

std::string new_content(const std::string& old) {
    std::string text;
    std::size_t from = 0;
    for (std::size_t at; (at = old.find("sandpiper", from)) != std::string::npos;
         from = at + 9) {
        text += old.substr(from, at - from) + "plover of the shore";
    }
    return text + old.substr(from);
}

void make_files(const fs::path& root) {
    for (int folder = 0; folder < kFolders; ++folder) {
        for (int file = 0; file < kFilesPerFolder; ++file) {
            write_file(root / relative_name(folder, file), old_content(folder, file));
        }
    }
    // The old files themselves must have reached the disk before the cut.
    shell("sync -f " + root.string());
}

struct Found {
    int old_files = 0;
    int new_files = 0;
    std::vector<std::string> wrong;  // neither old nor new, or missing
    std::vector<std::string> stray;  // names that are not the files'
};

Found look_at_files(const fs::path& root) {
    Found found;
    for (int folder = 0; folder < kFolders; ++folder) {
        std::vector<std::string> expected;
        for (int file = 0; file < kFilesPerFolder; ++file) {
            const std::string name = relative_name(folder, file);
            expected.push_back(fs::path(name).filename().string());
            const std::string old = old_content(folder, file);
            const std::string now = read_file(root / name);
            if (now == old) {
                ++found.old_files;
            } else if (now == new_content(old)) {
                ++found.new_files;
            } else {
                found.wrong.push_back(name + " (" + std::to_string(now.size()) + " bytes)");
            }
        }
        std::sort(expected.begin(), expected.end());
        for (const std::string& name : names_in(root / ("folder" + std::to_string(folder)))) {
            if (!std::binary_search(expected.begin(), expected.end(), name)) {
                found.stray.push_back(name);
            }
        }
    }
    return found;
}

void run_over(const fs::path& root) {
    start_test_run("sandpiper", "plover of the shore", EditMode::Replace, true);
    const std::string folder = root.string() + '/';
    walk_folder(folder.c_str(), "*.txt");
}

class power_cut : public ::testing::TestWithParam<FileSystem> {
protected:
    void TearDown() override { cut_power_after_renames(0, ""); }
};

struct CutRun {
    std::string skipped;  // why the row cannot run here; empty when it ran
    RunStatistics counted{};
    Found found;
};

// Runs the row's file system through a run that the power cut meets after
// `renames` renames (0: after the run), and looks at the files once the
// file system is mounted again.
CutRun cut_and_remount(const FileSystem& system, int renames,
                       bool journal_reached_the_disk = true) {
    CutRun cut;
    if (::geteuid() != 0) {
        cut.skipped = "needs root for loop devices and mounts";
        return cut;
    }
    MountedImage image(system);
    cut.skipped = image.make();
    if (!cut.skipped.empty()) {
        return cut;
    }
    const fs::path root = image.mount_point();
    make_files(root);
    cut_power_after_renames(renames, root.string(), journal_reached_the_disk);
    run_over(root);
    cut.counted = run_statistics;
    // After a run nothing is flushed for it: what the run synced must do.
    if (renames == 0 && !cut_power(root.string(), false)) {
        cut.skipped = std::string("no shutdown ioctl for ") + system.name + " in this kernel";
        return cut;
    }
    image.unmount();
    if (!image.mount()) {
        ADD_FAILURE() << system.name << " could not be mounted again after the cut";
    }
    cut.found = look_at_files(root);
    return cut;
}

constexpr int kFiles = kFolders * kFilesPerFolder;

TEST_P(power_cut, after_a_run_every_changed_file_is_on_the_disk) {
    const CutRun cut = cut_and_remount(GetParam(), 0);
    if (!cut.skipped.empty()) {
        GTEST_SKIP() << cut.skipped;
    }
    EXPECT_EQ(cut.counted.files_by_mask, unsigned{kFiles});
    EXPECT_EQ(cut.counted.files_changed, unsigned{kFiles});
    EXPECT_EQ(cut.found.new_files, kFiles);
    EXPECT_EQ(cut.found.wrong, std::vector<std::string>{});
    EXPECT_EQ(cut.found.stray, std::vector<std::string>{});
}

// The cut comes after the 150th rename, in the second batch, before that
// batch's folders are synced. With the journal written out first, the
// renames before it survive; with its last entries lost, the batch's
// renames are lost too. Either way the rest never happened, and no file is
// counted as changed that the cut left old: where the batch's folder syncs
// fail on the shut-down file system, none of its files is.
TEST_P(power_cut, in_the_middle_of_a_run_every_file_is_old_or_new) {
    constexpr int kRenamesBeforeTheCut = 150;
    for (const bool journal_reached_the_disk : {true, false}) {
        SCOPED_TRACE(journal_reached_the_disk ? "the journal reached the disk"
                                              : "the journal's last entries were lost");
        const CutRun cut =
            cut_and_remount(GetParam(), kRenamesBeforeTheCut, journal_reached_the_disk);
        if (!cut.skipped.empty()) {
            GTEST_SKIP() << cut.skipped;
        }
        EXPECT_EQ(cut.found.wrong, std::vector<std::string>{});
        EXPECT_EQ(cut.found.stray, std::vector<std::string>{});
        EXPECT_EQ(cut.found.old_files + cut.found.new_files, kFiles);
        if (journal_reached_the_disk) {
            EXPECT_EQ(cut.found.new_files, kRenamesBeforeTheCut);
        }
        EXPECT_EQ(cut.counted.files_by_mask, unsigned{kFiles});
        EXPECT_GT(cut.counted.files_changed, 0u);
        EXPECT_LE(cut.counted.files_changed, unsigned(cut.found.new_files));
        EXPECT_EQ(cut.counted.files_changed + cut.counted.io_errors, unsigned{kFiles});
    }
}

INSTANTIATE_TEST_SUITE_P(
    file_systems, power_cut,
    ::testing::Values(FileSystem{"ext4", "mkfs.ext4 -q", "defaults"},
                      FileSystem{"ext4_noauto_da_alloc", "mkfs.ext4 -q", "noauto_da_alloc"},
                      // Each file synced on its own, a full batch's syncs in flight
                      // while the next fills.
                      FileSystem{"ext4_no_journal", "mkfs.ext4 -q -O ^has_journal", "defaults"},
                      FileSystem{"xfs", "mkfs.xfs -q", "defaults"},
                      FileSystem{"btrfs", "mkfs.btrfs -q", "defaults"}),
    [](const ::testing::TestParamInfo<FileSystem>& row) { return std::string(row.param.name); });

}  // namespace
