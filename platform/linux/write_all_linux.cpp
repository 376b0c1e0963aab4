#include "platform/linux/write_all_linux.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace {

// Large enough that a piece costs one call, small enough that the memory
// held twice, as content and as page cache, stays a sliver of the file.
constexpr std::size_t kPiece = std::size_t{32} << 20;

std::uintptr_t page_size() {
    return static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
}

std::uintptr_t page_down(const unsigned char* at, std::uintptr_t page) {
    return reinterpret_cast<std::uintptr_t>(at) & ~(page - 1);
}

// Gives back the whole pages from `from` (a page boundary) to `to`, and
// returns the boundary reached: the page `to` cuts goes with the next piece.
// Only pages wholly inside the content are given, since a part page at
// either end may hold the allocator's own records.
std::uintptr_t give_back(std::uintptr_t from, const unsigned char* to, std::uintptr_t page) {
    const std::uintptr_t end = page_down(to, page);
    if (end > from) {
        ::madvise(reinterpret_cast<void*>(from), end - from, MADV_DONTNEED);
    }
    return end > from ? end : from;
}

}  // namespace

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

bool gives_back(std::size_t length) {
    return length >= 2 * kPiece;
}

bool write_all_giving_back(int fd, const unsigned char* data, std::size_t length) {
    if (!gives_back(length)) {
        return write_all(fd, data, length, 0);
    }
    const std::uintptr_t page = page_size();
    std::uintptr_t given_back_to = page_down(data + page - 1, page);
    for (std::size_t done = 0; done < length;) {
        const std::size_t piece = length - done < kPiece ? length - done : kPiece;
        if (!write_all(fd, data + done, piece, static_cast<off_t>(done))) {
            return false;
        }
        done += piece;
        given_back_to = give_back(given_back_to, data + done, page);
    }
    return true;
}
