#include "platform/file_access.h"
#include "platform/read_block.h"

#include <csignal>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// ---- reading ----------------------------------------------------------------

FileIdentity identity_of(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
            true};
}

// Reads until end of file into `buffer`, growing it when the file turns out
// longer than it was. Each request asks for more than is expected, so a read
// that comes back short at exactly the size the file has is its end, and a
// file that did not change is read in one call. Fails when the file reaches
// 4 GiB.
bool read_to_end(int fd, std::size_t expected_size, unsigned char*& buffer, std::size_t capacity,
                 std::size_t& filled) {
    filled = 0;
    for (;;) {
        if (filled == capacity && !grow_read_block(buffer, capacity)) {
            return false;
        }
        const std::size_t asked = capacity - filled;
        const ssize_t got = ::read(fd, buffer + filled, asked);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (got == 0) {
            return true;
        }
        filled += static_cast<std::size_t>(got);
        if (static_cast<std::size_t>(got) < asked && filled == expected_size) {
            return true;
        }
    }
}

// Memory the process has never touched is slow to fault in a page at a time;
// a block of several megabytes asks for huge pages, where the system has them
// on request, so reading a large file into it faults in 2 MiB at a time. Only
// the whole huge pages inside the block are advised, and a refusal changes
// nothing.
void advise_huge_pages(unsigned char* block, std::size_t size) {
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    if (size < 2 * kHugePage) {
        return;
    }
    const auto begin = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (begin + size) & ~(kHugePage - 1);
    if (last > first) {
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
}

bool read_open_file(int fd, FileContent& content) {
    struct stat info;
    // Anything but a regular file (a FIFO or device put in the file's place)
    // is never read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    std::size_t capacity = 0;
    unsigned char* buffer = new_read_block(size, capacity);
    if (buffer != nullptr) {
        advise_huge_pages(buffer, capacity);
    }
    std::size_t filled = 0;
    if (buffer == nullptr ||
        !read_to_end(fd, static_cast<std::size_t>(size), buffer, capacity, filled)) {
        std::free(buffer);
        return false;
    }
    content.data = fit_read_block(buffer, filled);
    content.length = static_cast<std::uint32_t>(filled);
    content.identity = identity_of(info);
    return true;
}

// ---- writing ----------------------------------------------------------------

bool write_all(int fd, const unsigned char* data, std::size_t length, off_t offset) {
    while (length > 0) {
        const ssize_t put = ::pwrite(fd, data, length, offset);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += put;
        length -= static_cast<std::size_t>(put);
        offset += put;
    }
    return true;
}

// The file a path leads to, through any symbolic links, so that the link
// itself stays a link and the file is replaced in its own folder.
bool target_path(const char* path, std::string& target) {
    struct stat info;
    if (::lstat(path, &info) != 0) {
        return false;
    }
    if (!S_ISLNK(info.st_mode)) {
        target = path;
        return true;
    }
    char* resolved = ::realpath(path, nullptr);
    if (resolved == nullptr) {
        return false;
    }
    target = resolved;
    std::free(resolved);
    return true;
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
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

// Owner and group first, since changing them clears set-user-ID and
// set-group-ID bits; the mode last, which also leaves an ACL's mask as the
// original's group bits.
bool carry_owner_and_mode(int replacement, const struct stat& original) {
    struct stat made;
    if (::fstat(replacement, &made) != 0) {
        return false;
    }
    if ((made.st_uid != original.st_uid || made.st_gid != original.st_gid) &&
        ::fchown(replacement, original.st_uid, original.st_gid) != 0) {
        return false;
    }
    return ::fchmod(replacement, original.st_mode & 07777) == 0;
}

enum class Replaced : std::uint8_t { Done, Failed, CannotReplace };

// Writes a temporary file beside the original, gives it the original's owner,
// mode and attributes and renames it over the original. A failed write
// leaves the original untouched; CannotReplace means the replacement could
// not be made faithful or put in place, and the original is untouched too.
Replaced replace_by_rename(int original_fd, const struct stat& original, const std::string& target,
                           const unsigned char* data, std::uint32_t length,
                           FileIdentity& identity_after) {
    std::string temporary = folder_of(target) + ".tessaline-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return Replaced::CannotReplace;
    }
    Replaced result = Replaced::Done;
    struct stat made;
    if (!write_all(fd, data, length, 0)) {
        result = Replaced::Failed;
    } else if (!carry_owner_and_mode(fd, original) || !carry_attributes(original_fd, fd) ||
               ::fstat(fd, &made) != 0) {
        result = Replaced::CannotReplace;
    } else if (::rename(temporary.c_str(), target.c_str()) != 0) {
        result = Replaced::CannotReplace;
    }
    ::close(fd);
    if (result != Replaced::Done) {
        ::unlink(temporary.c_str());
        return result;
    }
    identity_after = identity_of(made);
    return Replaced::Done;
}

// Rewrites the file itself, for a file with several names or one that cannot
// be replaced faithfully. The space for the new content is secured first, so
// a full disk or a size limit leaves the file as it was.
bool rewrite_in_place(int fd, const struct stat& original, const unsigned char* data,
                      std::uint32_t length) {
    const auto new_size = static_cast<off_t>(length);
    if (new_size > original.st_size) {
        if (::posix_fallocate(fd, 0, new_size) != 0) {
            // An allocation that got part way may have lengthened the file
            // with zeros; cutting it back restores it exactly.
            [[maybe_unused]] const int ignored = ::ftruncate(fd, original.st_size);
            return false;
        }
    }
    if (!write_all(fd, data, length, 0)) {
        return false;
    }
    return new_size >= original.st_size || ::ftruncate(fd, new_size) == 0;
}

// By default a write past the file size limit kills the process, which would
// end the run half-way and leave the replacement file behind. Ignored, the
// write fails with EFBIG and the file is left as it was, like any failed write.
void let_size_limit_fail_writes() {
    ::signal(SIGXFSZ, SIG_IGN);
}

bool has_write_bit(const struct stat& info) {
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

}  // namespace

bool read_whole_file(const char* path, FileContent& content) {
    content = FileContent{};
    // Without blocking, so that a FIFO in the file's place cannot hang the run.
    // Searching a file is not a use of it: no access time is recorded (as
    // Windows no longer does by default), which on a journaled disk would make
    // every file read a metadata write as well. Only the file's owner may ask
    // for that; anyone else reads the usual way.
    constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::open(path, kFlags | O_NOATIME);
    if (fd < 0 && errno == EPERM) {
        fd = ::open(path, kFlags);
    }
    if (fd < 0) {
        return false;
    }
    const bool read = read_open_file(fd, content);
    ::close(fd);
    return read;
}

bool replace_file_content(const char* path, const unsigned char* data, std::uint32_t length,
                          FileIdentity& identity_after) {
    let_size_limit_fail_writes();
    std::string target;
    if (!target_path(path, target)) {
        return false;
    }
    // Opening for writing asks the system whether this user may write it.
    const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat original;
    bool done = false;
    // A file without any write bit is read-only for everyone, root included.
    if (::fstat(fd, &original) == 0 && S_ISREG(original.st_mode) && has_write_bit(original)) {
        identity_after = identity_of(original);
        // A rename would split a file with several names into two.
        Replaced replaced = original.st_nlink > 1
                                ? Replaced::CannotReplace
                                : replace_by_rename(fd, original, target, data, length,
                                                    identity_after);
        if (replaced == Replaced::CannotReplace) {
            replaced = rewrite_in_place(fd, original, data, length) ? Replaced::Done
                                                                     : Replaced::Failed;
        }
        done = replaced == Replaced::Done;
    }
    ::close(fd);
    return done;
}
