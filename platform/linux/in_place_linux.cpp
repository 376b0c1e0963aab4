#include "platform/linux/in_place_linux.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/linux/stat_linux.h"
#include "platform/linux/write_all_linux.h"

namespace {

constexpr std::size_t kCompareBlock = 64 * 1024;

bool read_all(int fd, unsigned char* into, std::size_t length, off_t offset) {
    while (length > 0) {
        const ssize_t got = ::pread(fd, into, length, offset);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        into += got;
        length -= static_cast<std::size_t>(got);
        offset += got;
    }
    return true;
}

// The first offset where the file's bytes and `data` differ, by reading the
// file block by block; the shorter length when one is the other's start.
// False when the file cannot be read.
bool first_difference(int fd, std::uint64_t old_size, const unsigned char* data,
                      std::uint32_t length, std::uint64_t& at) {
    const std::uint64_t common = old_size < length ? old_size : length;
    unsigned char block[kCompareBlock];
    for (at = 0; at < common;) {
        const std::size_t size = static_cast<std::size_t>(
            common - at < kCompareBlock ? common - at : kCompareBlock);
        if (!read_all(fd, block, size, static_cast<off_t>(at))) {
            return false;
        }
        if (std::memcmp(block, data + at, size) != 0) {
            std::size_t within = 0;
            while (block[within] == data[at + within]) {
                ++within;
            }
            at += within;
            return true;
        }
        at += size;
    }
    return true;
}

// The old bytes from `from` to the old end, as the undo puts them back.
struct OldTail {
    std::uint64_t from = 0;
    std::uint64_t old_size = 0;
    unsigned char* bytes = nullptr;
};

bool keep_old_tail(int read_fd, OldTail& tail) {
    const std::uint64_t size = tail.old_size - tail.from;
    if (size == 0) {
        return true;
    }
    tail.bytes = static_cast<unsigned char*>(std::malloc(size));
    return tail.bytes != nullptr &&
           read_all(read_fd, tail.bytes, size, static_cast<off_t>(tail.from));
}

bool synced(int fd, Durability durability) {
    return durability == Durability::InMemory || ::fdatasync(fd) == 0;
}

// Room for the new length first, so that a full disk or a size limit
// stops the rewrite before any byte is overwritten.
bool secure_space(int fd, std::uint64_t old_size, std::uint32_t length) {
    if (length <= old_size) {
        return true;
    }
    if (::posix_fallocate(fd, 0, static_cast<off_t>(length)) == 0) {
        return true;
    }
    // An allocation that got part way may have lengthened the file with
    // zeros; cutting it back restores it exactly.
    [[maybe_unused]] const int ignored = ::ftruncate(fd, static_cast<off_t>(old_size));
    return false;
}

bool write_new(int fd, const OldTail& tail, const unsigned char* data, std::uint32_t length,
               Durability durability) {
    return write_all(fd, data + tail.from, length - tail.from, static_cast<off_t>(tail.from)) &&
           (length >= tail.old_size || ::ftruncate(fd, static_cast<off_t>(length)) == 0) &&
           synced(fd, durability);
}

void put_old_back(int fd, const OldTail& tail, Durability durability) {
    const std::uint64_t size = tail.old_size - tail.from;
    if (write_all(fd, tail.bytes, size, static_cast<off_t>(tail.from)) &&
        ::ftruncate(fd, static_cast<off_t>(tail.old_size)) == 0) {
        synced(fd, durability);
    }
}

// A spare descriptor for the undo, since a close that reports a failed
// write (as network file systems do) leaves the first one gone.
bool rewrite_through(int fd, const OldTail& tail, const unsigned char* data,
                     std::uint32_t length, Durability durability) {
    const int spare = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (spare < 0) {
        ::close(fd);
        return false;
    }
    bool done = secure_space(fd, tail.old_size, length);
    if (done && !write_new(fd, tail, data, length, durability)) {
        put_old_back(fd, tail, durability);
        done = false;
    }
    if (::close(fd) != 0 && done) {
        put_old_back(spare, tail, durability);
        done = false;
    }
    ::close(spare);
    return done;
}

}  // namespace

bool rewrite_in_place(const OpenedFile& file, const struct stat& original,
                      const unsigned char* data, std::uint32_t length, Durability durability) {
    const int fd = ::openat(static_cast<int>(file.folder), file.name.c_str(),
                            O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return false;
    }
    const int read_fd = static_cast<int>(file.handle);
    OldTail tail;
    tail.old_size = static_cast<std::uint64_t>(original.st_size);
    struct stat now;
    const bool ready = ::fstat(fd, &now) == 0 && matches(now, file.as_opened) &&
                       first_difference(read_fd, tail.old_size, data, length, tail.from) &&
                       keep_old_tail(read_fd, tail);
    bool done = false;
    if (ready) {
        done = rewrite_through(fd, tail, data, length, durability);
    } else {
        ::close(fd);
    }
    std::free(tail.bytes);
    return done;
}
