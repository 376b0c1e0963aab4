#include "platform/linux/file_attributes_linux.h"

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/linux/device_facts_linux.h"

namespace {

// What a user may set with chattr, less append-only and immutable (a file
// marked so is never opened for writing, and setting them needs a
// capability), plus no-copy-on-write.
constexpr int kCarriedFlags =
    (FS_FL_USER_MODIFIABLE & ~(FS_APPEND_FL | FS_IMMUTABLE_FL)) | FS_NOCOW_FL;

// The flags of an open file on `device`; 0 where the file system keeps
// none. A driver without the request refuses it for every file it holds
// (behind latency each refusal is a round trip), so that is asked once.
bool inode_flags(int fd, dev_t device, int& flags) {
    flags = 0;
    DeviceFacts& facts = facts_of(device);
    if (facts.keeps_no_inode_flags) {
        return true;
    }
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        return true;
    }
    facts.keeps_no_inode_flags = errno == ENOTTY || errno == EOPNOTSUPP;
    return errno == ENOTTY || errno == EOPNOTSUPP || errno == EINVAL;
}

// Names of the extended attributes of an open file (ACLs among them).
bool attribute_names(int fd, std::vector<std::string>& names) {
    names.clear();
    std::vector<char> list;
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0) {
            return errno == ENOTSUP;  // no attributes where none are supported
        }
        if (size == 0) {
            return true;
        }
        list.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::flistxattr(fd, list.data(), list.size());
        if (got >= 0) {
            list.resize(static_cast<std::size_t>(got));
            break;
        }
        if (errno != ERANGE) {
            return false;
        }
    }
    for (std::size_t at = 0; at < list.size();) {
        const std::size_t end = std::strlen(list.data() + at) + at;
        names.emplace_back(list.data() + at, end - at);
        at = end + 1;
    }
    return true;
}

bool copy_attribute(int from, int to, const std::string& name) {
    std::vector<char> value;
    for (;;) {
        const ssize_t size = ::fgetxattr(from, name.c_str(), nullptr, 0);
        if (size < 0) {
            return false;
        }
        value.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::fgetxattr(from, name.c_str(), value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            break;
        }
        if (errno != ERANGE) {
            return false;
        }
    }
    return ::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) == 0;
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
    for (const std::string& each : names) {
        if (each == name) {
            return true;
        }
    }
    return false;
}

// Makes the replacement carry exactly the original's extended attributes:
// the original's copied, and any it inherited from the folder (a default
// ACL) that the original does not have removed.
bool carry_attributes(int original, int replacement) {
    std::vector<std::string> wanted;
    std::vector<std::string> present;
    if (!attribute_names(original, wanted) || !attribute_names(replacement, present)) {
        return false;
    }
    for (const std::string& name : present) {
        if (!contains(wanted, name) && ::fremovexattr(replacement, name.c_str()) != 0) {
            return false;
        }
    }
    for (const std::string& name : wanted) {
        if (!copy_attribute(original, replacement, name)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool carry_inode_flags(int original, dev_t original_device, int replacement,
                       dev_t replacement_device) {
    int wanted = 0;
    int present = 0;
    if (!inode_flags(original, original_device, wanted) ||
        !inode_flags(replacement, replacement_device, present)) {
        return false;
    }
    const int flags = (present & ~kCarriedFlags) | (wanted & kCarriedFlags);
    return flags == present || ::ioctl(replacement, FS_IOC_SETFLAGS, &flags) == 0;
}

// Owner and group first, since changing them clears set-user-ID and
// set-group-ID bits; then the attributes, while the replacement is still open
// to its owner only; the mode last, which also leaves an ACL's mask as the
// original's group bits.
bool carry_owner_attributes_and_mode(int original_fd, const struct stat& original,
                                     int replacement, const struct stat& made) {
    if ((made.st_uid != original.st_uid || made.st_gid != original.st_gid) &&
        ::fchown(replacement, original.st_uid, original.st_gid) != 0) {
        return false;
    }
    return carry_attributes(original_fd, replacement) &&
           ::fchmod(replacement, original.st_mode & 07777) == 0;
}

bool is_append_only_folder(int folder, dev_t device) {
    int flags = 0;
    return inode_flags(folder, device, flags) && (flags & FS_APPEND_FL) != 0;
}
