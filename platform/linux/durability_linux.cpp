#include "platform/linux/durability_linux.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/linux/device_facts_linux.h"

namespace {

// The block device's kernel name (loop0, nvme0n1p2) from its numbers.
std::string device_name(dev_t device) {
    char link[64];
    std::snprintf(link, sizeof link, "/sys/dev/block/%u:%u", ::major(device), ::minor(device));
    char target[512];
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    if (length <= 0) {
        return {};
    }
    target[length] = '\0';
    const char* slash = std::strrchr(target, '/');
    return slash == nullptr ? target : slash + 1;
}

// The ext4 driver also mounts ext2 and ext3 and file systems made without a
// journal; only a journal orders a rename after the data it names. The
// driver names its journal's thread in /sys/fs/ext4/<device>/journal_task,
// "<none>" when there is none.
bool has_journal(dev_t device) {
    const std::string name = device_name(device);
    if (name.empty()) {
        return false;
    }
    const std::string path = "/sys/fs/ext4/" + name + "/journal_task";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char task[16] = {};
    const ssize_t got = ::read(fd, task, sizeof task - 1);
    ::close(fd);
    return got > 0 && task[0] >= '0' && task[0] <= '9';
}

Durability ask_durability(int folder, dev_t device) {
    struct statfs system;
    if (::fstatfs(folder, &system) != 0) {
        return Durability::EachFile;
    }
    switch (system.f_type) {
        case TMPFS_MAGIC:
        case RAMFS_MAGIC: return Durability::InMemory;
        case XFS_SUPER_MAGIC: return Durability::JournalOrders;
        case EXT4_SUPER_MAGIC:
            return has_journal(device) ? Durability::JournalOrders : Durability::EachFile;
        default: return Durability::EachFile;
    }
}

}  // namespace

// Asked once per device and walk, the answer being the file system's.
Durability durability_of(int folder, dev_t device) {
    DeviceFacts& facts = facts_of(device);
    if (!facts.durability_known) {
        facts.durability = static_cast<std::uint8_t>(ask_durability(folder, facts.device));
        facts.durability_known = true;
    }
    return static_cast<Durability>(facts.durability);
}

void start_writeback(int fd) {
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

bool wait_for_writeback(int fd) {
    constexpr unsigned kWriteAndWait =
        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
    int result;
    do {
        result = ::sync_file_range(fd, 0, 0, kWriteAndWait);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

bool sync_data(int fd) {
    return ::fdatasync(fd) == 0;
}

bool sync_folder(int folder) {
    return ::fsync(folder) == 0;
}
