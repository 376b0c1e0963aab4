/*
 * Makes openat and pwrite fail on demand and notes the file last created by name. The refusal of
 * unnamed files lasts until disarmed, while a cut write happens once. Disarming also clears the
 * noted file, so last_created_file() has to be read first.
 */
#include "temporary_fallback_seams_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>

extern "C" {
int __real_openat(int folder, const char* name, int flags, ...);
ssize_t __real_pwrite(int fd, const void* data, std::size_t length, off_t offset);
}

namespace {

struct Seams {
    int unnamed_error = 0;  // 0: unnamed temporaries allowed
    std::size_t write_limit = 0;
    bool write_limit_armed = false;
    int write_signal = 0;  // 0: the cut write fails instead
    bool fail_next_write = false;
    CreatedFile created;
};

Seams seams;

// O_TMPFILE includes the O_DIRECTORY bit, so testing for any common bit would also catch plain
// folder opens.
bool asks_for_unnamed(int flags) { return (flags & O_TMPFILE) == O_TMPFILE; }

}  // namespace

void refuse_unnamed_temporaries(int error) { seams.unnamed_error = error; }

void fail_write_after(std::size_t bytes) {
    seams.write_limit = bytes;
    seams.write_limit_armed = true;
    seams.write_signal = 0;
}

void interrupt_write_after(std::size_t bytes, int signal) {
    fail_write_after(bytes);
    // Set after fail_write_after(), which resets it to 0.
    seams.write_signal = signal;
}

CreatedFile last_created_file() { return seams.created; }

void disarm_fallback_seams() { seams = Seams{}; }

extern "C" int __wrap_openat(int folder, const char* name, int flags, ...) {
    mode_t mode = 0;
    // Callers pass a mode only with these flags; reading an absent argument is undefined.
    if ((flags & O_CREAT) != 0 || asks_for_unnamed(flags)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    if (seams.unnamed_error != 0 && asks_for_unnamed(flags)) {
        errno = seams.unnamed_error;
        return -1;
    }
    const int fd = __real_openat(folder, name, flags, mode);
    struct stat made;
    // Asked of the new descriptor before the caller gets it, so no later chmod can show.
    if (fd >= 0 && (flags & O_CREAT) != 0 && ::fstat(fd, &made) == 0) {
        seams.created = CreatedFile{name, static_cast<mode_t>(made.st_mode & 07777)};
    }
    return fd;
}

extern "C" ssize_t __wrap_pwrite(int fd, const void* data, std::size_t length, off_t offset) {
    if (seams.fail_next_write) {
        seams.fail_next_write = false;
        errno = ENOSPC;
        return -1;
    }
    if (!seams.write_limit_armed || length <= seams.write_limit) {
        return __real_pwrite(fd, data, length, offset);
    }
    seams.write_limit_armed = false;
    // With a limit of 4096, a 65536-byte write puts 4096. The next call then fails with ENOSPC, or
    // goes through if a signal was chosen.
    const ssize_t put = __real_pwrite(fd, data, seams.write_limit, offset);
    if (seams.write_signal != 0) {
        ::kill(::getpid(), seams.write_signal);
    } else {
        seams.fail_next_write = true;
    }
    return put;
}
