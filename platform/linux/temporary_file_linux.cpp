/*
 * Opens a file with O_TMPFILE, or under a drawn name where that is unsupported, and later links a
 * name to the unnamed one; an empty name marks that link as still to be made.
 */
#include "platform/linux/temporary_file_linux.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/linux/link_capability_linux.h"
#include "platform/temporary_name.h"

namespace {

bool link_descriptor(int fd, int folder, const char* name, bool by_descriptor) {
    if (by_descriptor) {
        return ::linkat(fd, "", folder, name, AT_EMPTY_PATH) == 0;
    }
    // 14 characters of prefix, at most 10 digits and the final zero: 25 bytes.
    char proc_name[32];
    std::snprintf(proc_name, sizeof proc_name, "/proc/self/fd/%d", fd);
    // Without AT_SYMLINK_FOLLOW the link would be made to the /proc entry, not to the open file.
    return ::linkat(AT_FDCWD, proc_name, folder, name, AT_SYMLINK_FOLLOW) == 0;
}

}  // namespace

bool create_temporary(int folder, Temporary& temporary) {
    temporary.fd = ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (temporary.fd >= 0) {
        return true;
    }
    // EISDIR is how a kernel that does not know O_TMPFILE answers.
    if (errno != EOPNOTSUPP && errno != EISDIR) {
        return false;
    }
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        temporary.name = new_temporary_name();
        temporary.fd = ::openat(folder, temporary.name.c_str(),
                                O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
        // O_EXCL turns a taken name into EEXIST, the one failure another name can cure.
        if (temporary.fd >= 0 || errno != EEXIST) {
            return temporary.fd >= 0;
        }
    }
    return false;
}

bool give_name(int folder, Temporary& temporary) {
    if (!temporary.name.empty()) {
        return true;
    }
    const bool by_descriptor = may_link_descriptor();
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        const std::string name = new_temporary_name();
        if (link_descriptor(temporary.fd, folder, name.c_str(), by_descriptor)) {
            // Set only once the link exists, so a failed try leaves it unnamed.
            temporary.name = name;
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
}
