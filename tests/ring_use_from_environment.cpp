/*
 * Maps one environment variable to a RingUse, applied through a GoogleTest environment or on
 * request, and alters what fstatfs reports when that variable is "share".
 */
#include "tests/ring_use_from_environment.h"

#include <gtest/gtest.h>

#include <linux/magic.h>
#include <sys/vfs.h>

#include <cstdlib>
#include <cstring>

#include "platform/file_access.h"

bool ring_chosen_is(const char* way) {
    const char* chosen = std::getenv("TESSALINE_TEST_RING");
    return chosen != nullptr && std::strcmp(chosen, way) == 0;
}

namespace {

RingUse ring_use_from_environment() {
    if (ring_chosen_is("on")) {
        return RingUse::ForcedOn;
    }
    // "share" ends up Automatic, like an unset or unknown value; only __wrap_fstatfs tells it
    // apart.
    return ring_chosen_is("off") ? RingUse::ForcedOff : RingUse::Automatic;
}

// Set up once all static objects exist, before the first test.
class RingUseFromEnvironment : public ::testing::Environment {
public:
    void SetUp() override { use_ring_as_environment_says(); }
};

// GoogleTest takes ownership and deletes the object, so nothing here may.
const ::testing::Environment* const registered =
    ::testing::AddGlobalTestEnvironment(new RingUseFromEnvironment);

}  // namespace

void use_ring_as_environment_says() { set_ring_use(ring_use_from_environment()); }

extern "C" {
int __real_fstatfs(int fd, struct statfs* system);

int __wrap_fstatfs(int fd, struct statfs* system) {
    const int result = __real_fstatfs(fd, system);
    // A failed call passes through unaltered, as its buffer need not be filled.
    if (result == 0 && ring_chosen_is("share")) {
        system->f_type = FUSE_SUPER_MAGIC;
    }
    return result;
}
}
