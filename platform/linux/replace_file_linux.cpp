// Replacing an opened file's content: by a temporary renamed over it where
// that loses nothing, otherwise in place.
#include "platform/file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/file_attributes_linux.h"
#include "platform/linux/name_check_linux.h"
#include "platform/linux/signals_linux.h"
#include "platform/linux/stat_linux.h"
#include "platform/linux/temporary_file_linux.h"

namespace {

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

enum class Replaced : std::uint8_t { Done, Failed, CannotReplace };

// Writes the new content to a temporary in the file's own folder, gives it
// everything the original carries, names and closes it, and renames it over
// the original only if the name still leads to the file as it was opened.
// Failed: a failed write, a failed close or a changed name, the name left
// with what it has now. CannotReplace: the replacement could not be made
// faithful or put in place; the original is untouched.
Replaced replace_by_rename(const OpenedFile& file, const struct stat& original,
                           const unsigned char* data, std::uint32_t length,
                           FileIdentity& identity_after) {
    const int folder = static_cast<int>(file.folder);
    const int original_fd = static_cast<int>(file.handle);
    Temporary temporary;
    if (!create_temporary(folder, temporary)) {
        return Replaced::CannotReplace;
    }
    Replaced result = Replaced::Done;
    struct stat made;
    if (!carry_inode_flags(original_fd, temporary.fd)) {
        result = Replaced::CannotReplace;
    } else if (!write_all(temporary.fd, data, length, 0)) {
        result = Replaced::Failed;
    } else if (!carry_owner_attributes_and_mode(original_fd, original, temporary.fd) ||
               ::fstat(temporary.fd, &made) != 0 || !give_name(folder, temporary)) {
        result = Replaced::CannotReplace;
    }
    // Network file systems report a failed write at close: the new content
    // takes the name only once its close has succeeded.
    if (::close(temporary.fd) != 0 && result == Replaced::Done) {
        result = Replaced::Failed;
    }
    if (result == Replaced::Done &&
        !name_is_as_opened(folder, file.name.c_str(), &file.as_opened)) {
        result = Replaced::Failed;
    }
    if (result == Replaced::Done &&
        ::renameat(folder, temporary.name.c_str(), folder, file.name.c_str()) != 0) {
        result = Replaced::CannotReplace;
    }
    if (result != Replaced::Done && !temporary.name.empty()) {
        ::unlinkat(folder, temporary.name.c_str(), 0);
    }
    if (result == Replaced::Done) {
        identity_after = identity_of(made);
    }
    return result;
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

bool has_write_bit(const struct stat& info) {
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

// Rewrites the file in place through a descriptor opened for writing, which
// must still be the file as it was opened for reading.
Replaced rewrite_opened_in_place(const OpenedFile& file, const struct stat& original,
                                 const unsigned char* data, std::uint32_t length) {
    const int fd = ::openat(static_cast<int>(file.folder), file.name.c_str(),
                            O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return Replaced::Failed;
    }
    struct stat now;
    const bool written = ::fstat(fd, &now) == 0 && matches(now, file.as_opened) &&
                         rewrite_in_place(fd, original, data, length);
    // Written in place, the file's close reports a write that failed late.
    const bool closed = ::close(fd) == 0;
    return written && closed ? Replaced::Done : Replaced::Failed;
}

// Asks, without opening the file for writing (which on an overlay mount
// would copy it up into a new file), whether this user may write it.
bool may_write(int folder, const char* name) {
    return ::faccessat(folder, name, W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
}

Replaced replace_unchanged_file(const OpenedFile& file, const struct stat& original,
                                const unsigned char* data, std::uint32_t length,
                                FileIdentity& identity_after) {
    identity_after = identity_of(original);
    // A rename would split a file with several names into two; in an
    // append-only folder the temporary's name could never be removed.
    Replaced replaced = original.st_nlink > 1 || is_append_only_folder(static_cast<int>(file.folder))
                            ? Replaced::CannotReplace
                            : replace_by_rename(file, original, data, length, identity_after);
    if (replaced == Replaced::CannotReplace) {
        replaced = rewrite_opened_in_place(file, original, data, length);
    }
    return replaced;
}

}  // namespace

bool replace_opened_file(OpenedFile& file, const unsigned char* data, std::uint32_t length,
                         FileIdentity& identity_after) {
    let_size_limit_fail_writes();
    const int folder = static_cast<int>(file.folder);
    struct stat original;
    // A file without any write bit is read-only for everyone, root included.
    if (!name_is_as_opened(folder, file.name.c_str(), &file.as_opened) ||
        ::fstat(static_cast<int>(file.handle), &original) != 0 ||
        !matches(original, file.as_opened) || !has_write_bit(original) ||
        !may_write(folder, file.name.c_str())) {
        return false;
    }
    const sigset_t previous = hold_interrupts();
    const Replaced replaced = replace_unchanged_file(file, original, data, length, identity_after);
    release_interrupts(previous);
    return replaced == Replaced::Done;
}
