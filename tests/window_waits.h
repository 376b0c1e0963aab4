#pragma once
// How the window tests wait: for what the step under test must bring about,
// never for a fixed time. Mapping, painting and input go through the X server
// and take what they take, longest in the sanitizer build; a wait that ends as
// soon as its condition holds is quick on a quick machine and still passes on
// a loaded one. Only a test showing that something does NOT happen waits a
// fixed time, with win32gtk_test::run_for and a comment saying why.
#include <functional>

#include <gtest/gtest.h>
#include <win32gtk_test.h>

namespace window_waits {

// Ample for a loaded machine under the sanitizers; a passing wait ends long before.
constexpr int kPatienceMs = 10000;

// Runs pending work until `done()` holds. A timeout is a failure that names
// `what` did not happen; use it as ASSERT_TRUE(wait_until(...)) or EXPECT_TRUE.
inline ::testing::AssertionResult wait_until(const char* what, const std::function<bool()>& done) {
    if (win32gtk_test::run_until(done, kPatienceMs)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not within " << kPatienceMs / 1000 << " s: " << what;
}

}  // namespace window_waits
