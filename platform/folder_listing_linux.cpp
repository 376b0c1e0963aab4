#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/folder_listing.h"

namespace {

FileIdentity identity_of(const struct stat& info) {
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                        static_cast<std::uint64_t>(info.st_ino), true};
}

EntryKind kind_of_mode(mode_t mode) {
    if (S_ISREG(mode)) {
        return EntryKind::File;
    }
    return S_ISDIR(mode) ? EntryKind::Folder : EntryKind::Other;
}

// Links, and entries of file systems that do not report a type, are asked
// about what they lead to. A link that leads nowhere (its target missing, or a
// loop of links) stays a file of unknown identity, as Windows lists it; the
// rewriter then fails to open it.
void describe_by_stat(int folder_fd, ListingRecord& record) {
    struct stat info;
    if (::fstatat(folder_fd, record.name.c_str(), &info, 0) != 0) {
        record.kind = EntryKind::File;
        return;
    }
    record.kind = kind_of_mode(info.st_mode);
    record.identity = identity_of(info);
    record.size_known = true;
    record.size = static_cast<std::uint64_t>(info.st_size);
}

// The type readdir reports is enough for everything else, so a listing of
// many files costs no stat per file; the size is then left unknown, since the
// rewriter reads every file to its end anyway.
void describe_by_type(unsigned char type, ino_t inode, std::uint64_t device,
                      ListingRecord& record) {
    record.identity = FileIdentity{device, static_cast<std::uint64_t>(inode), true};
    record.kind = type == DT_REG ? EntryKind::File
                : type == DT_DIR ? EntryKind::Folder
                                 : EntryKind::Other;
}

bool is_dot_or_dot_dot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace

bool list_folder(const char* folder, std::vector<ListingRecord>& entries) {
    entries.clear();
    DIR* listing = ::opendir(folder);
    if (listing == nullptr) {
        return false;
    }
    const int folder_fd = ::dirfd(listing);
    struct stat folder_info;
    if (::fstat(folder_fd, &folder_info) != 0) {
        ::closedir(listing);
        return false;
    }
    const auto device = static_cast<std::uint64_t>(folder_info.st_dev);
    // Every entry is read before the caller works on any, so the caller's own
    // renames in this folder cannot make a name appear twice.
    while (const struct dirent* entry = ::readdir(listing)) {
        if (is_dot_or_dot_dot(entry->d_name)) {
            continue;
        }
        ListingRecord& record = entries.emplace_back();
        record.name = entry->d_name;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            describe_by_stat(folder_fd, record);
        } else {
            describe_by_type(entry->d_type, entry->d_ino, device, record);
        }
    }
    ::closedir(listing);
    return true;
}

FileIdentity folder_identity(const char* folder) {
    struct stat info;
    if (::stat(folder, &info) != 0) {
        return {};
    }
    return identity_of(info);
}
