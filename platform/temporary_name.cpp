#include "platform/temporary_name.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>

namespace {

constexpr char kPrefix[] = ".tessaline-";
constexpr char kSuffix[] = ".tmp";

}  // namespace

std::string new_temporary_name() {
    // Seeded once per process from the clock and the system's randomness, so
    // two runs side by side do not try the same names.
    static std::mt19937_64 numbers(
        std::random_device{}() ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    char name[48];
    std::snprintf(name, sizeof name, "%s%012llx%s", kPrefix,
                  static_cast<unsigned long long>(numbers() & 0xFFFFFFFFFFFFULL), kSuffix);
    return name;
}

bool is_temporary_name(const char* name) {
    const std::size_t length = std::strlen(name);
    constexpr std::size_t kPrefixLength = sizeof kPrefix - 1;
    constexpr std::size_t kSuffixLength = sizeof kSuffix - 1;
    return length >= kPrefixLength + kSuffixLength &&
           std::memcmp(name, kPrefix, kPrefixLength) == 0 &&
           std::memcmp(name + length - kSuffixLength, kSuffix, kSuffixLength) == 0;
}
