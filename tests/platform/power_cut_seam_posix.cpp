/*
 * Counts renames down and shuts a file system down when the count runs out:
 * cut_power_after_renames arms the shared seam, __wrap_renameat spends it, and cut_power issues
 * the ioctl.
 */
#include "power_cut_seam_posix.h"

#include <fcntl.h>
#include <linux/types.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <unistd.h>

extern "C" int __real_renameat(int from_folder, const char* from, int to_folder, const char* to);

namespace {

// ext4, XFS and btrfs share the request and the meaning of its flag.
constexpr unsigned long kShutdown = _IOR('X', 125, __u32);
constexpr __u32 kFlushLogFirst = 1;
constexpr __u32 kLoseTheLog = 2;

struct Seam {
    int renames_left = 0;
    std::string mount;
    bool journal_reached_the_disk = true;
};

Seam seam;

}  // namespace

bool cut_power(const std::string& mount, bool journal_reached_the_disk) {
    const int fd = ::open(mount.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    __u32 flags = journal_reached_the_disk ? kFlushLogFirst : kLoseTheLog;
    // A mount that cannot be opened gives false without the ioctl being tried.
    const bool cut = fd >= 0 && ::ioctl(fd, kShutdown, &flags) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return cut;
}

void cut_power_after_renames(int renames, const std::string& mount,
                             bool journal_reached_the_disk) {
    seam.renames_left = renames;
    seam.mount = mount;
    seam.journal_reached_the_disk = journal_reached_the_disk;
}

extern "C" int __wrap_renameat(int from_folder, const char* from, int to_folder, const char* to) {
    const int result = __real_renameat(from_folder, from, to_folder, to);
    // Failed renames count too. With 2 armed, the second call takes 1 to 0 and cuts, its rename
    // already made; at 0 the first test stops the countdown, so one arming cuts once.
    if (seam.renames_left > 0 && --seam.renames_left == 0) {
        cut_power(seam.mount, seam.journal_reached_the_disk);
    }
    return result;
}
