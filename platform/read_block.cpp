#include "platform/read_block.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr std::uint64_t kLongestContent = UINT32_MAX;
constexpr std::size_t kCapacityLimit = std::size_t{kLongestContent} + 1;
constexpr std::size_t kSlack = 4096;

}  // namespace

unsigned char* new_read_block(std::uint64_t size, std::size_t& capacity) {
    if (size > kLongestContent) {
        return nullptr;
    }
    capacity = std::min(static_cast<std::size_t>(size) + kSlack, kCapacityLimit);
    return static_cast<unsigned char*>(std::malloc(capacity));
}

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

unsigned char* fit_read_block(unsigned char* block, std::size_t length) {
    if (length == 0) {
        std::free(block);
        return nullptr;
    }
    void* fitted = std::realloc(block, length);
    return fitted != nullptr ? static_cast<unsigned char*>(fitted) : block;
}
