#include "platform/windows/in_place_windows.h"

#include <algorithm>
#include <cstdlib>

#include "platform/windows/write_at_windows.h"

namespace {

// The file is compared with the new content a block at a time, so that a
// change near the end of a large file needs no copy of all of it.
constexpr std::size_t kCompareBlock = 64 * 1024;

// Where `data` first differs from the file's first bytes, or where the
// shorter of the two ends; false when the file cannot be read.
bool find_first_difference(HANDLE file, std::uint64_t old_size, const unsigned char* data,
                           std::uint32_t length, std::uint64_t& at) {
    const std::uint64_t common = std::min<std::uint64_t>(old_size, length);
    at = 0;
    if (common == 0) {
        return true;
    }
    auto* block = static_cast<unsigned char*>(
        std::malloc(static_cast<std::size_t>(std::min<std::uint64_t>(common, kCompareBlock))));
    if (block == nullptr) {
        return false;
    }
    bool read = true;
    while (at < common) {
        const auto size =
            static_cast<std::size_t>(std::min<std::uint64_t>(common - at, kCompareBlock));
        if (!read_all_at(file, at, block, size)) {
            read = false;
            break;
        }
        const unsigned char* differing = std::mismatch(block, block + size, data + at).first;
        at += static_cast<std::uint64_t>(differing - block);
        if (differing != block + size) {
            break;
        }
    }
    std::free(block);
    return read;
}

// The old bytes a rewrite overwrites, kept until it is whole.
struct OldBytes {
    std::uint64_t offset = 0;
    unsigned char* bytes = nullptr;
    std::size_t length = 0;
};

bool keep_old_bytes(HANDLE file, std::uint64_t from, std::uint64_t old_size, OldBytes& old) {
    old.offset = from;
    old.length = static_cast<std::size_t>(old_size - from);
    if (old.length == 0) {
        return true;
    }
    old.bytes = static_cast<unsigned char*>(std::malloc(old.length));
    return old.bytes != nullptr && read_all_at(file, from, old.bytes, old.length);
}

// The part that lengthens the file goes first, so that a full disk stops the
// write before any old byte is overwritten.
bool write_new_bytes(HANDLE file, std::uint64_t old_size, std::uint64_t from,
                     const unsigned char* data, std::uint32_t length) {
    if (length > old_size) {
        const auto head = static_cast<std::size_t>(old_size);
        if (!write_all_at(file, old_size, data + head, length - head)) {
            return false;
        }
    }
    const std::uint64_t overwritten_end = std::min<std::uint64_t>(length, old_size);
    const auto overwritten = static_cast<std::size_t>(overwritten_end - from);
    return write_all_at(file, from, data + from, overwritten) &&
           (length >= old_size || cut_at(file, length)) && ::FlushFileBuffers(file) != 0;
}

void put_back(HANDLE file, const OldBytes& old, std::uint64_t old_size) {
    write_all_at(file, old.offset, old.bytes, old.length);
    cut_at(file, old_size);
    ::FlushFileBuffers(file);
}

}  // namespace

bool rewrite_in_place(HANDLE file, std::uint64_t old_size, const unsigned char* data,
                      std::uint32_t length) {
    std::uint64_t from = 0;
    OldBytes old;
    bool written = find_first_difference(file, old_size, data, length, from) &&
                   keep_old_bytes(file, from, old_size, old);
    if (written) {
        written = write_new_bytes(file, old_size, from, data, length);
        if (!written) {
            put_back(file, old, old_size);
        }
    }
    std::free(old.bytes);
    return written;
}
