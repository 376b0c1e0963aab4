#include "tests/ring_use_from_environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/file_access.h"

namespace {

RingUse ring_use_from_environment() {
    const char* chosen = std::getenv("TESSALINE_TEST_RING");
    if (chosen != nullptr && std::strcmp(chosen, "on") == 0) {
        return RingUse::ForcedOn;
    }
    if (chosen != nullptr && std::strcmp(chosen, "off") == 0) {
        return RingUse::ForcedOff;
    }
    return RingUse::Automatic;
}

// Set up once all static objects exist, before the first test.
class RingUseFromEnvironment : public ::testing::Environment {
public:
    void SetUp() override { use_ring_as_environment_says(); }
};

const ::testing::Environment* const registered =
    ::testing::AddGlobalTestEnvironment(new RingUseFromEnvironment);

}  // namespace

void use_ring_as_environment_says() { set_ring_use(ring_use_from_environment()); }
