// Reading ahead of the walk from its one thread: the next files it will open
// are opened now and the kernel is asked to read them (POSIX_FADV_WILLNEED),
// so a cold disk has many reads to work on instead of one at a time. The
// descriptors are kept for the read itself: closing after the hint and
// opening again made warm runs half as slow again.
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/uio.h>
#include <sys/vfs.h>

#include <cerrno>

#include <algorithm>
#include <deque>

#include "platform/file_access.h"
#include "platform/linux/open_now_linux.h"
#include "platform/linux/read_ahead_linux.h"
#include "platform/linux/stat_linux.h"

namespace {

// Enough files to keep a disk busy, and a cap in bytes so that a folder of
// large files does not push out of the page cache what is still to be read.
constexpr std::size_t kDefaultDepth = 32;
constexpr std::uint64_t kMostBytesInFlight = std::uint64_t{8} << 20;

// Descriptors left free for replacing the file at hand (a temporary, a
// descriptor for writing in place, a link's folders): the read-ahead never
// takes a descriptor the run needs.
constexpr std::uint64_t kDescriptorsLeftFree = 16;

struct OpenedAhead {
    OpenedFile file;
    std::uint64_t hinted = 0;  // bytes the kernel was asked to read
};

// The files the walk opens next in one folder; the run has one walk.
struct ExpectedFiles {
    OpenFolder folder;  // the walk's own descriptor, not owned here
    std::vector<std::string> names;
    std::size_t next = 0;              // names[next] is the next to be opened
    std::deque<OpenedAhead> ahead;     // names[next], names[next + 1], ... already open
    std::uint64_t bytes_in_flight = 0;
    bool stalled = false;              // the name after those open could not be opened
    std::uint64_t descriptor_ceiling = 0;  // none at or above it is kept ahead
};

// On a tree already in the page cache a hint is a system call for nothing,
// so every 16th file is asked, before any hint, whether its start is in the
// cache: after four such files in a row nothing is opened ahead, until a file
// is found that is not.
constexpr std::uint32_t kProbeEvery = 16;
constexpr std::uint32_t kCachedProbesForWarm = 4;

struct CacheGuess {
    bool warm = false;
    std::uint32_t files_to_next_probe = 0;
    std::uint32_t cached_in_a_row = 0;
};

std::size_t read_ahead_depth = kDefaultDepth;
ExpectedFiles expected;
CacheGuess cache;

bool probe_due() {
    if (cache.files_to_next_probe > 0) {
        --cache.files_to_next_probe;
        return false;
    }
    cache.files_to_next_probe = kProbeEvery - 1;
    return true;
}

// One byte read without waiting for the disk, where the file is not moved
// on: it comes back only from the cache. An empty file, or a file system
// that cannot read without waiting, tells nothing.
void probe_cache(int fd) {
    unsigned char byte;
    iovec into{&byte, 1};
    const ssize_t got = ::preadv2(fd, &into, 1, 0, RWF_NOWAIT);
    if (got == 1) {
        ++cache.cached_in_a_row;
        cache.warm = cache.warm || cache.cached_in_a_row >= kCachedProbesForWarm;
    } else if (got < 0 && errno == EAGAIN) {
        cache.cached_in_a_row = 0;
        cache.warm = false;
    }
}

void probe_cache_when_due(const OpenedFile& file) {
    if (probe_due()) {
        probe_cache(static_cast<int>(file.handle));
    }
}

bool has_room_ahead() {
    return !cache.warm && !expected.stalled && expected.ahead.size() < read_ahead_depth &&
           expected.bytes_in_flight < kMostBytesInFlight &&
           expected.next + expected.ahead.size() < expected.names.size();
}

// Descriptors are numbered from the lowest free one, so a descriptor near
// the process's limit means few are left.
std::uint64_t descriptor_ceiling() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur <= kDescriptorsLeftFree) {
        return 0;
    }
    return limit.rlim_cur - kDescriptorsLeftFree;
}

bool opened_ahead(const std::string& name, OpenedFile& file) {
    if (!open_file_now(expected.folder, name.c_str(), file)) {
        return false;
    }
    if (static_cast<std::uint64_t>(file.handle) >= expected.descriptor_ceiling) {
        close_file(file);
        return false;
    }
    return true;
}

// A file that cannot be opened ahead (the descriptors running short, say)
// stops the read-ahead until its turn, when it is opened with nothing else
// held.
void open_more_ahead() {
    while (has_room_ahead()) {
        OpenedAhead one;
        if (!opened_ahead(expected.names[expected.next + expected.ahead.size()], one.file)) {
            expected.stalled = true;
            return;
        }
        probe_cache_when_due(one.file);
        one.hinted = std::min(one.file.as_opened.size, kMostBytesInFlight - expected.bytes_in_flight);
        if (one.hinted > 0) {
            ::posix_fadvise(static_cast<int>(one.file.handle), 0, static_cast<off_t>(one.hinted),
                            POSIX_FADV_WILLNEED);
        }
        expected.bytes_in_flight += one.hinted;
        expected.ahead.push_back(std::move(one));
    }
}

// Another program may have saved the file anew, or written to it, since it
// was opened ahead: then it is opened again, so the run takes the file as it
// is at its turn, as it would without read-ahead.
bool still_as_opened_ahead(const OpenedFile& file) {
    struct stat info;
    return ::fstatat(static_cast<int>(file.folder), file.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           matches(info, file.as_opened);
}

OpenedFile take_first_ahead() {
    OpenedFile file = std::move(expected.ahead.front().file);
    expected.bytes_in_flight -= expected.ahead.front().hinted;
    expected.ahead.pop_front();
    return file;
}

// A file system in memory has nothing to read ahead, and cannot be asked
// whether a file is in the cache.
bool is_in_memory(const OpenFolder& folder) {
    struct statfs system;
    return ::fstatfs(static_cast<int>(folder.handle), &system) == 0 &&
           (system.f_type == TMPFS_MAGIC || system.f_type == RAMFS_MAGIC);
}

void drop_expected_files() {
    for (OpenedAhead& one : expected.ahead) {
        close_file(one.file);
    }
    expected.ahead.clear();
    expected.names.clear();
    expected.next = 0;
    expected.bytes_in_flight = 0;
    expected.stalled = false;
}

}  // namespace

bool is_expected_next(const OpenFolder& folder, const char* name) {
    return expected.next < expected.names.size() && folder.handle == expected.folder.handle &&
           same_file(folder.identity, expected.folder.identity) &&
           expected.names[expected.next] == name;
}

bool open_at_its_turn(const OpenFolder& folder, const char* name, OpenedFile& file) {
    open_more_ahead();
    ++expected.next;
    if (!expected.ahead.empty()) {
        file = take_first_ahead();
        if (still_as_opened_ahead(file)) {
            return true;
        }
        close_file(file);
        return open_file_now(folder, name, file);
    }
    expected.stalled = false;
    if (!open_file_now(folder, name, file)) {
        return false;
    }
    probe_cache_when_due(file);
    return true;
}

void expect_files(const OpenFolder& folder, std::vector<std::string> names) {
    drop_expected_files();
    if (read_ahead_depth > 0 && !is_in_memory(folder)) {
        expected.folder = folder;
        expected.names = std::move(names);
        expected.descriptor_ceiling = descriptor_ceiling();
    }
}

// Each walk starts by asking the cache afresh.
void forget_expected_files() {
    drop_expected_files();
    cache = CacheGuess{};
}

void set_read_ahead_depth(std::size_t files) {
    forget_expected_files();
    read_ahead_depth = files;
}
