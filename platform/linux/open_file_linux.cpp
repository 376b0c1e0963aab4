// Opening a file for reading, a link to one by the owner rule, and closing
// it; open_file hands over what the read-ahead opened early.
#include "platform/file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/link_rule_linux.h"
#include "platform/linux/open_now_linux.h"
#include "platform/linux/read_ahead_linux.h"
#include "platform/linux/ring_read_ahead_linux.h"
#include "platform/linux/stat_linux.h"

int open_recording_no_access_time(int folder, const char* name, int flags) {
    int fd = ::openat(folder, name, flags | O_NOATIME);
    if (fd < 0 && errno == EPERM) {
        fd = ::openat(folder, name, flags);
    }
    return fd;
}

namespace {

int open_for_reading(int folder, const char* name) {
    return open_recording_no_access_time(folder, name, kReadingFlags);
}

// A link to a file: the target is found by the owner rule, then opened in the
// folder that really holds it, which the file keeps for its replacement.
int open_linked_file(int folder, const char* name, OpenedFile& file) {
    LinkPlace place;
    if (!resolve_by_rule(folder, name, place)) {
        return -1;
    }
    if (!S_ISREG(place.info.st_mode) || place.folder < 0) {
        close_place(place);
        return -1;
    }
    // Opened for reading where allowed, so that its flags can be asked.
    int holder = ::openat(place.folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (holder < 0) {
        holder = place.folder;
        place.folder = -1;
    }
    const int fd = open_for_reading(holder, place.leaf.c_str());
    struct stat info;
    const bool same = fd >= 0 && ::fstat(fd, &info) == 0 &&
                      same_file(identity_of(info), identity_of(place.info));
    close_place(place);
    if (!same) {
        if (fd >= 0) {
            ::close(fd);
        }
        ::close(holder);
        return -1;
    }
    file.folder = holder;
    file.owns_folder = true;
    file.name = place.leaf;
    return fd;
}

}  // namespace

bool open_file_now(const OpenFolder& folder, const char* name, OpenedFile& file) {
    file = OpenedFile{};
    const int folder_fd = static_cast<int>(folder.handle);
    int fd = open_for_reading(folder_fd, name);
    if (fd >= 0) {
        file.folder = folder_fd;
        file.name = name;
    } else if (errno == ELOOP) {
        fd = open_linked_file(folder_fd, name, file);
    }
    struct statx info;
    // Anything but a regular file (a FIFO or device put in the file's place)
    // is never read.
    if (fd < 0 || !look_at(fd, kStampMask, info) || !S_ISREG(info.stx_mode)) {
        if (fd >= 0) {
            ::close(fd);
        }
        close_file(file);
        return false;
    }
    file.handle = fd;
    file.path = folder.path + name;
    file.as_opened = stamp_of(info);
    return true;
}

bool open_file(const OpenFolder& folder, const char* name, OpenedFile& file) {
    if (is_expected_next(folder, name)) {
        return open_at_its_turn(folder, name, file);
    }
    return open_file_now(folder, name, file);
}

void close_file(OpenedFile& file) {
    if (file.handle >= 0) {
        const int fd = static_cast<int>(file.handle);
        forget_content_read_ahead(fd);
        if (!ring_close_later(fd)) {
            ::close(fd);
        }
    }
    if (file.owns_folder && file.folder >= 0) {
        ::close(static_cast<int>(file.folder));
    }
    file.handle = -1;
    file.folder = -1;
    file.owns_folder = false;
}
