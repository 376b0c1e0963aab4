// The walk's calls towards the window while a run works.
#include <chrono>

#include "batch/run.h"

void (*while_walking)() = nullptr;

namespace {

// A clock read costs little next to a file rewritten, but the walk may skip
// thousands of names that fail the mask; so the clock is read every few.
constexpr unsigned kEntriesBetweenClockReads = 16;
constexpr std::chrono::milliseconds kInterval{100};

struct KeepAlive {
    unsigned entries = 0;
    std::chrono::steady_clock::time_point last_call{};
};

KeepAlive keep_alive;

}  // namespace

void walked_one_entry() {
    if (while_walking == nullptr || ++keep_alive.entries % kEntriesBetweenClockReads != 0) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - keep_alive.last_call < kInterval) return;
    keep_alive.last_call = now;
    while_walking();
}
