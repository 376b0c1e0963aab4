/*
 * Edits one heap block in place, its size following the content's length. Growth reallocates
 * before the tail moves up, and a cut moves the tail down before reallocating, so no byte is
 * written past the block or lost to a shrink. resize_block needs the old length to find the
 * growth, so its callers set the new one afterwards.
 */
#include "engine/content_buffer.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr std::uint64_t kLengthLimit = UINT32_MAX;

// Resizes the block to exactly `new_length` bytes, zero-filling any growth.
// A length of zero frees the block, so an empty buffer never holds one and
// realloc is never asked for zero bytes.
bool resize_block(ContentBuffer& content, std::uint32_t new_length) {
    if (new_length == 0) {
        release(content);
        return true;
    }
    void* resized = std::realloc(content.block, new_length);
    if (resized == nullptr) {
        // A failed shrink keeps the larger block, which still holds the content.
        return new_length < content.length;
    }
    content.block = static_cast<unsigned char*>(resized);
    if (new_length > content.length) {
        std::memset(content.block + content.length, 0, new_length - content.length);
    }
    return true;
}

}  // namespace

bool open_gap(ContentBuffer& content, std::uint32_t position, std::uint32_t byte_count) {
    if (byte_count == 0) {
        return true;
    }
    // The sum is taken in 64 bits because in 32 it would wrap: 4,294,967,290 + 10 would come out
    // as 4 and pass.
    if (std::uint64_t{content.length} + byte_count > kLengthLimit) {
        return false;
    }
    if (content.block == nullptr) {
        void* fresh = std::calloc(byte_count, 1);
        if (fresh == nullptr) {
            return false;
        }
        content.block = static_cast<unsigned char*>(fresh);
        content.length = byte_count;
        return true;
    }
    if (position > content.length) {
        return true;
    }
    const std::uint32_t old_length = content.length;
    if (!resize_block(content, old_length + byte_count)) {
        return false;
    }
    content.length = old_length + byte_count;
    // A gap of 2 at position 1 in ABCDE moves BCDE to offset 3. The ranges overlap, hence memmove,
    // and the gap still holds the old BC until the caller fills it.
    if (position < old_length) {
        std::memmove(content.block + position + byte_count, content.block + position,
                     old_length - position);
    }
    return true;
}

void erase(ContentBuffer& content, std::uint32_t position, std::uint32_t byte_count) {
    if (content.block == nullptr || position >= content.length) {
        return;
    }
    // Compared by subtraction because position + byte_count could wrap. With length 10, position 7
    // and a count of 9, the count becomes 3.
    if (byte_count > content.length - position) {
        byte_count = content.length - position;
    }
    const std::uint32_t tail_start = position + byte_count;
    if (tail_start < content.length) {
        std::memmove(content.block + position, content.block + tail_start,
                     content.length - tail_start);
    }
    const std::uint32_t new_length = content.length - byte_count;
    // The result is not needed: a refused shrink leaves the larger block, whose first new_length
    // bytes are already the closed-up content.
    resize_block(content, new_length);
    content.length = new_length;
}

bool create_block(ContentBuffer& content, std::uint32_t byte_count) {
    if (byte_count == 0) {
        return true;
    }
    void* fresh = std::malloc(byte_count);
    if (fresh == nullptr) {
        return false;
    }
    content.block = static_cast<unsigned char*>(fresh);
    content.length = byte_count;
    return true;
}

void release(ContentBuffer& content) {
    std::free(content.block);
    content.block = nullptr;
    content.length = 0;
}
