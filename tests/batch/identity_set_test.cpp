#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <utility>

#include "batch/identity_set.h"

namespace {

FileIdentity known(std::uint64_t device, std::uint64_t inode) { return {device, inode, true}; }

TEST(identity_set, tells_a_repeat_by_device_and_inode_together) {
    IdentitySet set;
    EXPECT_TRUE(insert_identity(set, known(1, 7)));
    EXPECT_FALSE(insert_identity(set, known(1, 7)));
    EXPECT_TRUE(insert_identity(set, known(2, 7))) << "same inode on another device";
    EXPECT_TRUE(insert_identity(set, known(7, 1))) << "halves swapped";
    // The identity the empty slot spells is held like any other.
    EXPECT_TRUE(insert_identity(set, known(0, 0)));
    EXPECT_FALSE(insert_identity(set, known(0, 0)));
    EXPECT_TRUE(insert_identity(set, known(0, 1)));
    EXPECT_FALSE(insert_identity(set, known(0, 1)));
}

TEST(identity_set, an_unknown_identity_is_new_every_time) {
    IdentitySet set;
    const FileIdentity unknown{1, 7, false};
    EXPECT_TRUE(insert_identity(set, unknown));
    EXPECT_TRUE(insert_identity(set, unknown));
    EXPECT_TRUE(insert_identity(set, known(1, 7))) << "the unknown one was not kept";
}

TEST(identity_set, clearing_forgets_everything) {
    IdentitySet set;
    insert_identity(set, known(1, 7));
    insert_identity(set, known(0, 0));
    clear_identities(set);
    EXPECT_TRUE(insert_identity(set, known(1, 7)));
    EXPECT_TRUE(insert_identity(set, known(0, 0)));
}

// Through many doublings, with file numbers in runs, in strides that share
// their low bits, and at random, on a few devices, every repeat is found and
// nothing new is taken for one: the table agrees with an ordered set.
TEST(identity_set, agrees_with_an_ordered_set_through_growth_and_collisions) {
    IdentitySet set;
    std::set<std::pair<std::uint64_t, std::uint64_t>> model;
    std::mt19937_64 random(20);
    auto both = [&](std::uint64_t device, std::uint64_t inode) {
        const bool expected = model.insert({device, inode}).second;
        ASSERT_EQ(insert_identity(set, known(device, inode)), expected)
            << "device " << device << ", inode " << inode;
    };
    for (std::uint64_t round = 0; round < 2; ++round) {  // the second round only repeats
        for (std::uint64_t inode = 0; inode < 60000; ++inode) {
            both(inode % 3, inode);
            both(2049, inode << 20);
        }
        std::mt19937_64 again(round);
        for (int k = 0; k < 60000; ++k) {
            both(again() % 4, again() % 100000);
        }
    }
    for (int k = 0; k < 20000; ++k) {
        both(random(), random());
    }
}

}  // namespace
