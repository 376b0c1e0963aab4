#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/folder_listing.h"
#include "platform/linux/link_rule_linux.h"
#include "platform/linux/open_now_linux.h"
#include "platform/linux/ring_read_ahead_linux.h"
#include "platform/linux/stat_linux.h"

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

EntryKind kind_of_mode(mode_t mode) {
    if (S_ISREG(mode)) {
        return EntryKind::File;
    }
    return S_ISDIR(mode) ? EntryKind::Folder : EntryKind::Other;
}

// Links, and entries of file systems that do not report a type, are asked
// what they lead to, only to sort them: opening them applies the owner rule.
// A link that leads nowhere (its target missing, or a loop of links) stays a
// file, as Windows lists it; the rewriter then fails to open it.
EntryKind kind_by_stat(int folder_fd, const char* name) {
    struct stat info;
    if (::fstatat(folder_fd, name, &info, 0) != 0) {
        return EntryKind::File;
    }
    return kind_of_mode(info.st_mode);
}

EntryKind kind_of_entry(int folder_fd, unsigned char type, const char* name) {
    switch (type) {
        case DT_REG: return EntryKind::File;
        case DT_DIR: return EntryKind::Folder;
        case DT_LNK:
        case DT_UNKNOWN: return kind_by_stat(folder_fd, name);
        default: return EntryKind::Other;
    }
}

bool is_dot_or_dot_dot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

bool take_opened(int fd, std::string path, OpenFolder& folder) {
    struct statx info;
    if (fd < 0) {
        return false;
    }
    if (!look_at(fd, STATX_TYPE | STATX_INO, info) || !S_ISDIR(info.stx_mode)) {
        ::close(fd);
        return false;
    }
    folder.handle = fd;
    folder.path = std::move(path);
    folder.identity = identity_of(info);
    return true;
}

// Listing a folder records no access time, as reading a file records none:
// on a large tree each would be one more inode to write back.
int open_folder(int parent, const char* name, int flags) {
    return open_recording_no_access_time(parent, name, flags);
}

// A sub-folder reached through a link: the target found by the owner rule,
// then opened for listing.
int open_linked_folder(int parent, const char* name) {
    LinkPlace place;
    if (!resolve_by_rule(parent, name, place)) {
        return -1;
    }
    const int fd = S_ISDIR(place.info.st_mode) ? open_folder(place.object, ".", kFolderFlags) : -1;
    close_place(place);
    return fd;
}

}  // namespace

bool open_chosen_folder(const char* path, OpenFolder& folder) {
    return take_opened(open_folder(AT_FDCWD, path, kFolderFlags), path, folder);
}

bool open_sub_folder(const OpenFolder& parent, const char* name, OpenFolder& folder) {
    const int parent_fd = static_cast<int>(parent.handle);
    int fd = open_folder(parent_fd, name, kFolderFlags | O_NOFOLLOW);
    if (fd < 0 && (errno == ELOOP || errno == ENOTDIR)) {
        fd = open_linked_folder(parent_fd, name);
    }
    return take_opened(fd, parent.path + name + '/', folder);
}

void close_folder(OpenFolder& folder) {
    if (folder.handle >= 0) {
        ::close(static_cast<int>(folder.handle));
    }
    folder.handle = -1;
}

// Read through the walk's own descriptor of the folder, whose position
// nothing else uses: a descriptor of its own would be one more open, which
// behind latency is a round trip per folder. Every entry is read before the
// caller works on any, so the caller's own renames in this folder cannot
// make a name appear twice.
bool list_folder(const OpenFolder& folder, std::vector<ListingRecord>& entries) {
    entries.clear();
    const int folder_fd = static_cast<int>(folder.handle);
    if (::lseek(folder_fd, 0, SEEK_SET) != 0) {
        return false;
    }
    alignas(dirent64) char block[32768];
    for (;;) {
        const ssize_t got = ::getdents64(folder_fd, block, sizeof block);
        if (got == 0) {
            break;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            entries.clear();
            return false;
        }
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(block + at);
            at += entry->d_reclen;
            if (!is_dot_or_dot_dot(entry->d_name)) {
                entries.push_back({entry->d_name, kind_of_entry(folder_fd, entry->d_type, entry->d_name)});
            }
        }
    }
    look_ahead_at_folders(folder, entries);
    return true;
}
