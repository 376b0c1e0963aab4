#include "platform/file_access.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

#include "platform/linux/file_attributes_linux.h"
#include "platform/linux/link_rule_linux.h"
#include "platform/linux/name_check_linux.h"
#include "platform/linux/open_now_linux.h"
#include "platform/read_block.h"
#include "platform/linux/stat_linux.h"
#include "platform/temporary_name.h"

namespace {

// ---- opening ----------------------------------------------------------------

// Without blocking, so that a FIFO in the file's place cannot hang the run,
// and never through a link: links are followed by the owner rule only.
// Searching a file is not a use of it: no access time is recorded (as
// Windows no longer does by default), which on a journaled disk would make
// every file read a metadata write as well. Only the file's owner may ask
// for that; anyone else reads the usual way.
int open_for_reading(int folder, const char* name) {
    constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW;
    int fd = ::openat(folder, name, kFlags | O_NOATIME);
    if (fd < 0 && errno == EPERM) {
        fd = ::openat(folder, name, kFlags);
    }
    return fd;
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

struct Temporary {
    int fd = -1;
    std::string name;  // empty while it has none
};

// Unnamed where the file system allows (nobody can open it, and a killed run
// leaves nothing behind); otherwise named and open to its owner only.
bool create_temporary(int folder, Temporary& temporary) {
    temporary.fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (temporary.fd >= 0) {
        return true;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR) {
        return false;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary.name = new_temporary_name();
        temporary.fd = ::openat(folder, temporary.name.c_str(),
                                O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (temporary.fd >= 0 || errno != EEXIST) {
            return temporary.fd >= 0;
        }
    }
    return false;
}

// Linking a descriptor itself needs CAP_DAC_READ_SEARCH; without it the
// descriptor is linked through its /proc name.
bool may_link_descriptor() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (::syscall(SYS_capget, &header, data) != 0) {
        return false;
    }
    return (data[CAP_DAC_READ_SEARCH / 32].effective & (1u << (CAP_DAC_READ_SEARCH % 32))) != 0;
}

bool link_descriptor(int fd, int folder, const char* name, bool by_descriptor) {
    if (by_descriptor) {
        return ::linkat(fd, "", folder, name, AT_EMPTY_PATH) == 0;
    }
    char proc_name[32];
    std::snprintf(proc_name, sizeof proc_name, "/proc/self/fd/%d", fd);
    return ::linkat(AT_FDCWD, proc_name, folder, name, AT_SYMLINK_FOLLOW) == 0;
}

bool give_name(int folder, Temporary& temporary) {
    if (!temporary.name.empty()) {
        return true;
    }
    const bool by_descriptor = may_link_descriptor();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = new_temporary_name();
        if (link_descriptor(temporary.fd, folder, name.c_str(), by_descriptor)) {
            temporary.name = name;
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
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

// By default a write past the file size limit kills the process, which would
// end the run half-way. Ignored, the write fails with EFBIG and the file is
// left as it was, like any failed write.
void let_size_limit_fail_writes() {
    ::signal(SIGXFSZ, SIG_IGN);
}

bool has_write_bit(const struct stat& info) {
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

// Ctrl+C, a terminal closed or a polite kill waits while a file is being
// replaced; once the file is whole the process dies by the signal as it
// would have.
sigset_t hold_interrupts() {
    sigset_t held;
    sigset_t previous;
    ::sigemptyset(&held);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        ::sigaddset(&held, signal);
    }
    ::pthread_sigmask(SIG_BLOCK, &held, &previous);
    return previous;
}

void release_interrupts(const sigset_t& previous) {
    sigset_t pending;
    ::sigpending(&pending);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        if (::sigismember(&pending, signal) == 1 && ::sigismember(&previous, signal) == 0) {
            ::signal(signal, SIG_DFL);
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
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

std::int64_t read_some(std::intptr_t handle, unsigned char* into, std::size_t room) {
    for (;;) {
        const ssize_t got = ::read(static_cast<int>(handle), into, room);
        if (got >= 0 || errno != EINTR) {
            return got;
        }
    }
}

// Memory the process has never touched is slow to fault in a page at a time;
// a block of several megabytes asks for huge pages, where the system has them
// on request, so reading a large file into it faults in 2 MiB at a time. The
// advice covers the block's whole mapping, rounded out to page boundaries:
// advice on only the whole huge pages inside it would split the mapping in
// three, and a mapping in pieces cannot be grown in place by mremap, so
// realloc would copy the whole block when a lengthening edit grows it. A
// refusal changes nothing.
void advise_read_block(unsigned char* block, std::size_t size) {
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    if (size < 2 * kHugePage) {
        return;
    }
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(block) & ~(page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(block) + size + page - 1) & ~(page - 1);
    ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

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
    struct stat info;
    // Anything but a regular file (a FIFO or device put in the file's place)
    // is never read.
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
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

bool read_opened_file(const OpenedFile& file, unsigned char*& data, std::uint32_t& length) {
    data = nullptr;
    length = 0;
    return read_to_end(file.handle, file.as_opened.size, data, length);
}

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

void close_file(OpenedFile& file) {
    if (file.handle >= 0) {
        ::close(static_cast<int>(file.handle));
    }
    if (file.owns_folder && file.folder >= 0) {
        ::close(static_cast<int>(file.folder));
    }
    file.handle = -1;
    file.folder = -1;
    file.owns_folder = false;
}
