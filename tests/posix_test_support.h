#pragma once
// Running a piece of a test in a child process (to change its limits or its
// user without touching the test program) and looking at files the POSIX way.
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "engine/rewrite.h"

// The sanitizers reserve far more address space than they use, so a test that
// limits the address space cannot run under them.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

// What the process has mapped, for a limit set a little above it.
inline std::uint64_t address_space_in_use() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

struct ChildRun {
    bool ran = false;  // false: the child could not set itself up, or was killed
    int signal = 0;    // the signal that ended the child, 0 when it exited
    RunStatistics statistics{};
};

// Runs `body` in a forked child and hands back run_statistics as the child
// left them. `body` returns false when it cannot set up what the test needs.
template <class Body>
ChildRun run_in_child(Body body) {
    int channel[2];
    if (::pipe(channel) != 0) {
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        if (body()) {
            [[maybe_unused]] const ssize_t put =
                ::write(channel[1], &run_statistics, sizeof run_statistics);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    ChildRun result;
    const ssize_t got = child > 0 ? ::read(channel[0], &result.statistics, sizeof result.statistics)
                                  : -1;
    ::close(channel[0]);
    if (child > 0) {
        int status = 0;
        ::waitpid(child, &status, 0);
        result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    result.ran = got == static_cast<ssize_t>(sizeof result.statistics);
    return result;
}

// The counts a child left: matched, changed, I/O errors.
inline void expect_child_counts(const ChildRun& child, std::uint32_t by_mask,
                                std::uint32_t changed, std::uint32_t errors) {
    ASSERT_TRUE(child.ran);
    EXPECT_EQ(child.statistics.files_by_mask, by_mask);
    EXPECT_EQ(child.statistics.files_changed, changed);
    EXPECT_EQ(child.statistics.io_errors, errors);
}

// In a child: becomes the unprivileged user 'nobody' when running as root.
inline bool drop_to_nobody() {
    if (::geteuid() != 0) {
        return true;
    }
    constexpr uid_t nobody = 65534;
    return ::setgroups(0, nullptr) == 0 && ::setgid(nobody) == 0 && ::setuid(nobody) == 0 &&
           ::geteuid() == nobody;
}

inline struct stat status_of(const std::filesystem::path& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info;
}

inline bool same_inode(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

inline bool identity_is(const FileIdentity& identity, const struct stat& info) {
    return identity.known && identity.device == info.st_dev && identity.inode == info.st_ino;
}
