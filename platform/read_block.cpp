#include "platform/read_block.h"

#include "platform/file_access.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr std::uint64_t kLongestContent = UINT32_MAX;
constexpr std::size_t kCapacityLimit = std::size_t{kLongestContent} + 1;
constexpr std::size_t kSlack = 4096;

// Doubles the block when the file turns out longer than it was sized; false,
// with the block unchanged, when it would reach 4 GiB or memory runs out.
bool grow_read_block(unsigned char*& block, std::size_t& capacity) {
    if (capacity >= kCapacityLimit) {
        return false;
    }
    const std::size_t grown = std::min(capacity * 2, kCapacityLimit);
    void* moved = std::realloc(block, grown);
    if (moved == nullptr) {
        return false;
    }
    block = static_cast<unsigned char*>(moved);
    capacity = grown;
    return true;
}

// Each request asks for more than is expected, so a read that comes back
// short at exactly the size the file has is its end, and a file that did not
// change is read in one call.
bool fill_to_end(std::intptr_t handle, std::size_t expected_size, unsigned char*& block,
                 std::size_t capacity, std::size_t& filled) {
    filled = 0;
    for (;;) {
        if (filled == capacity && !grow_read_block(block, capacity)) {
            return false;
        }
        const std::size_t asked = capacity - filled;
        const std::int64_t got = read_some(handle, block + filled, asked);
        if (got < 0) {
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

}  // namespace

unsigned char* new_read_block(std::uint64_t size, std::size_t& capacity) {
    if (size > kLongestContent) {
        return nullptr;
    }
    capacity = std::min(static_cast<std::size_t>(size) + kSlack, kCapacityLimit);
    auto* block = static_cast<unsigned char*>(std::malloc(capacity));
    if (block != nullptr) {
        advise_read_block(block, capacity);
    }
    return block;
}

unsigned char* fit_read_block(unsigned char* block, std::size_t length) {
    if (length == 0) {
        std::free(block);
        return nullptr;
    }
    void* fitted = std::realloc(block, length);
    return fitted != nullptr ? static_cast<unsigned char*>(fitted) : block;
}

bool read_to_end(std::intptr_t handle, std::uint64_t expected_size, unsigned char*& data,
                 std::uint32_t& length) {
    std::size_t capacity = 0;
    unsigned char* block = new_read_block(expected_size, capacity);
    if (block == nullptr) {
        return false;
    }
    std::size_t filled = 0;
    if (!fill_to_end(handle, static_cast<std::size_t>(expected_size), block, capacity, filled)) {
        std::free(block);
        return false;
    }
    data = fit_read_block(block, filled);
    length = static_cast<std::uint32_t>(filled);
    return true;
}

bool read_opened_file(const OpenedFile& file, unsigned char*& data, std::uint32_t& length) {
    data = nullptr;
    length = 0;
    if (take_content_read_ahead(file, data, length)) {
        return true;
    }
    return read_to_end(file.handle, file.as_opened.size, data, length);
}
