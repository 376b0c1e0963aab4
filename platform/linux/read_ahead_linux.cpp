// Reading ahead of the walk from its one thread: the next files it will open
// are opened now and read, so a cold disk, or a file system behind latency,
// has many requests to work on instead of one at a time. Two ways: on the
// ring, where many opens, looks and reads are in flight at once
// (platform/linux/ring_read_ahead_linux.cpp); or, where the ring is refused,
// each file opened with a plain call and the kernel asked to read it
// (POSIX_FADV_WILLNEED). The descriptors are kept for the read itself:
// closing after the hint and opening again made warm runs half as slow again.
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/uio.h>
#include <sys/vfs.h>

#include <cerrno>
#include <cstdlib>

#include <algorithm>

#include "platform/file_access.h"
#include "platform/linux/descriptor_budget_linux.h"
#include "platform/linux/open_now_linux.h"
#include "platform/linux/read_ahead_linux.h"
#include "platform/linux/read_ahead_state_linux.h"
#include "platform/linux/ring_linux.h"
#include "platform/linux/ring_read_ahead_linux.h"
#include "platform/linux/stat_linux.h"

ExpectedFiles expected;

namespace {

// On a tree already in the page cache a hint is a system call for nothing,
// so every 16th file is asked, before any hint, whether its start is in the
// cache: after four such files in a row nothing is opened ahead, until a file
// is found that is not.
constexpr std::uint32_t kProbeEvery = 16;
constexpr std::uint32_t kCachedProbesForWarm = 4;
// A warm tree now and then has a file whose start reads as not cached (a
// page marked to start the kernel's own read-ahead; a tree written just
// before the run has one in twenty or more), a cold one has them in a row:
// a lone one neither starts reading ahead again nor ends the warmth.
constexpr std::uint32_t kUncachedProbesForCold = 2;

struct CacheGuess {
    bool warm = false;
    bool cold = false;
    std::uint32_t files_to_next_probe = 0;
    std::uint32_t cached_in_a_row = 0;
    std::uint32_t uncached_in_a_row = 0;
};

enum class FileSystemKind : std::uint8_t { InMemory, Local, BehindLatency };

// The kind of the last device asked, so that a walk asks once per device
// rather than once per folder.
struct KnownFileSystem {
    bool known = false;
    std::uint64_t device = 0;
    FileSystemKind kind = FileSystemKind::Local;
};

std::size_t chosen_depth = 0;
bool depth_chosen = false;  // set_read_ahead_depth was called
RingUse ring_use = RingUse::Automatic;
CacheGuess cache;
KnownFileSystem last_file_system;
bool ring_refused = false;  // asked for in this walk and refused: not asked again
std::uint64_t walk_descriptor_ceiling = 0;  // 0 until the walk's first folder asks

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
        cache.uncached_in_a_row = 0;
        cache.warm = cache.warm || cache.cached_in_a_row >= kCachedProbesForWarm;
        cache.cold = false;
    } else if (got < 0 && errno == EAGAIN) {
        cache.cached_in_a_row = 0;
        ++cache.uncached_in_a_row;
        cache.cold = cache.cold || cache.uncached_in_a_row >= kUncachedProbesForCold;
        cache.warm = cache.warm && !cache.cold;
        // The next file is asked at once, so that a cold tree is known after
        // its first two files, not after the sixteenth or later.
        if (!cache.cold) {
            cache.files_to_next_probe = 0;
        }
    }
}

// Network and user-space file systems: each open and look is a round trip
// to a server or a process, however warm their caches are.
bool is_behind_latency(std::int64_t type) {
    constexpr std::int64_t kLatencyTypes[] = {
        NFS_SUPER_MAGIC, SMB_SUPER_MAGIC, CIFS_SUPER_MAGIC, SMB2_SUPER_MAGIC,
        FUSE_SUPER_MAGIC, V9FS_MAGIC, CEPH_SUPER_MAGIC, AFS_SUPER_MAGIC, AFS_FS_MAGIC,
        CODA_SUPER_MAGIC,
        0x01161970,  // GFS2
        0x0BD00BD0,  // Lustre
        0x20030528,  // OrangeFS
        0x47504653,  // GPFS
    };
    return std::find(std::begin(kLatencyTypes), std::end(kLatencyTypes), type) !=
           std::end(kLatencyTypes);
}

FileSystemKind kind_of(const OpenFolder& folder) {
    if (last_file_system.known && folder.identity.known &&
        last_file_system.device == folder.identity.device) {
        return last_file_system.kind;
    }
    struct statfs system;
    FileSystemKind kind = FileSystemKind::Local;
    if (::fstatfs(static_cast<int>(folder.handle), &system) == 0) {
        const auto type = static_cast<std::int64_t>(system.f_type);
        if (type == TMPFS_MAGIC || type == RAMFS_MAGIC) {
            kind = FileSystemKind::InMemory;  // nothing to read ahead, no cache to ask
        } else if (is_behind_latency(type)) {
            kind = FileSystemKind::BehindLatency;
        }
    }
    last_file_system = {folder.identity.known, folder.identity.device, kind};
    return kind;
}

// Forced on, the ring reads ahead whatever the cache holds; behind latency
// the opens are round trips however warm the cache is.
bool warmth_stops_read_ahead() {
    return cache.warm && ring_use != RingUse::ForcedOn && !expected.behind_latency;
}

// On the ring, every file ahead and every close in flight may take a
// descriptor above the highest seen, so together they stay below the ceiling.
bool descriptors_left_for_ring() {
    const std::uint64_t held = expected.ahead.size() + ring_closes_in_flight();
    const std::int64_t highest = std::max<std::int64_t>(
        expected.highest_descriptor, static_cast<std::int64_t>(expected.folders.back().handle));
    return static_cast<std::uint64_t>(highest) + held + 1 < expected.descriptor_ceiling;
}

std::size_t read_ahead_depth() {
    if (depth_chosen) {
        return chosen_depth;
    }
    return expected.on_ring ? kDefaultRingDepth : kDefaultDepth;
}

bool has_room_ahead() {
    return !warmth_stops_read_ahead() && !expected.stalled &&
           expected.ahead.size() < read_ahead_depth() &&
           expected.bytes_in_flight < kMostBytesInFlight &&
           expected.next + expected.ahead.size() < expected.names.size() &&
           (!expected.on_ring || descriptors_left_for_ring());
}

bool opened_ahead(const AheadFile& one, OpenedFile& file) {
    if (!open_file_now(folder_of(one), one.name.c_str(), file)) {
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
void open_one_ahead_and_hint(AheadFile& one) {
    if (!opened_ahead(one, one.file)) {
        expected.stalled = true;
        return;
    }
    probe_cache_when_due(static_cast<int>(one.file.handle));
    one.bytes = std::min(one.file.as_opened.size, kMostBytesInFlight - expected.bytes_in_flight);
    if (one.bytes > 0) {
        ::posix_fadvise(static_cast<int>(one.file.handle), 0, static_cast<off_t>(one.bytes),
                        POSIX_FADV_WILLNEED);
    }
    expected.bytes_in_flight += one.bytes;
    one.stage = AheadStage::Ready;
}

// A walk that found the cache cold moves to the ring at once, rather than at
// the next folder it expects files of: a run of sibling folders listed one
// ahead of the other would go on the plain way, a file at a time.
void move_to_ring_when_cold() {
    if (expected.reading_ahead && !expected.on_ring && !ring_refused &&
        ring_use == RingUse::Automatic && cache.cold && !cache.warm) {
        expected.on_ring = ring_start_polled();
        ring_refused = !expected.on_ring;
    }
}

// The way is looked at again before each file, as the probes among the first
// files opened may find the cache cold.
void open_more_ahead() {
    for (move_to_ring_when_cold(); has_room_ahead(); move_to_ring_when_cold()) {
        AheadFile one;
        one.sequence = expected.next_sequence++;
        const ExpectedName& named = expected.names[expected.next + expected.ahead.size()];
        one.folder = named.folder;
        one.name = named.name;
        if (!expected.on_ring) {
            open_one_ahead_and_hint(one);
            if (one.stage != AheadStage::Ready) {
                return;
            }
        }
        expected.ahead.push_back(std::move(one));
        if (expected.on_ring) {
            ring_open_ahead(expected.ahead.back());
        }
    }
    if (expected.on_ring) {
        ring_submit();
    }
}

// Another program may have saved the file anew, or written to it, since it
// was opened ahead: then it is opened again, so the run takes the file as it
// is at its turn, as it would without read-ahead.
bool still_as_opened_ahead(const OpenedFile& file) {
    struct statx info;
    return ::statx(static_cast<int>(file.folder), file.name.c_str(), AT_SYMLINK_NOFOLLOW,
                   kStampMask, &info) == 0 &&
           matches(info, file.as_opened);
}

AheadFile take_first_ahead() {
    if (expected.on_ring) {
        ring_settle(expected.ahead.front());
    }
    AheadFile first = std::move(expected.ahead.front());
    expected.bytes_in_flight -= first.bytes;
    expected.ahead.pop_front();
    return first;
}

// The walk's files are drained from the ring before they are dropped: a
// request in flight still writes into its file's block.
void drop_expected_files() {
    if (expected.on_ring) {
        ring_drain();
    }
    for (AheadFile& one : expected.ahead) {
        release_ahead(one);
    }
    expected.ahead.clear();
    expected.names.clear();
    expected.folders.clear();
    expected.next = 0;
    expected.bytes_in_flight = 0;
    expected.stalled = false;
    expected.reading_ahead = false;
    expected.on_ring = false;
    expected.behind_latency = false;
    expected.highest_descriptor = -1;
}

// Behind latency the run's thread mostly waits, and a poller would only
// spin; on a local disk submitting the reads is most of its work.
bool start_ring_for(FileSystemKind kind) {
    return kind == FileSystemKind::BehindLatency ? ring_start() : ring_start_polled();
}

// The ring where it pays and where the system grants it: behind latency,
// and on a local disk once files were found not to be in the cache (until
// then a walk reads ahead the plain way, so that a warm tree never starts a
// ring or the kernel's workers). Otherwise one file at a time, which a file
// system in memory does not need at all.
void choose_way(FileSystemKind kind) {
    expected.behind_latency = kind == FileSystemKind::BehindLatency;
    const bool wanted = ring_use == RingUse::ForcedOn ||
                        (ring_use == RingUse::Automatic && kind != FileSystemKind::InMemory &&
                         (expected.behind_latency || (cache.cold && !cache.warm)));
    expected.on_ring = wanted && !ring_refused && start_ring_for(kind);
    ring_refused = ring_refused || (wanted && !expected.on_ring);
}

}  // namespace

void probe_cache_when_due(int fd) {
    if (probe_due()) {
        probe_cache(fd);
    }
}

void release_ahead(AheadFile& file) {
    close_file(file.file);
    std::free(file.block);
    file.block = nullptr;
}

bool is_expected_next(const OpenFolder& folder, const char* name) {
    if (expected.next >= expected.names.size()) {
        return false;
    }
    const ExpectedName& next = expected.names[expected.next];
    const OpenFolder& in = expected.folders[next.folder];
    return folder.handle == in.handle && same_file(folder.identity, in.identity) && next.name == name;
}

bool open_at_its_turn(const OpenFolder& folder, const char* name, OpenedFile& file) {
    open_more_ahead();
    ++expected.next;
    if (!expected.ahead.empty()) {
        AheadFile first = take_first_ahead();
        if (expected.on_ring) {
            open_more_ahead();  // so that the next requests are in flight while this file is edited
        }
        if (first.stage == AheadStage::Ready && still_as_opened_ahead(first.file)) {
            keep_content_read_ahead(first);
            file = std::move(first.file);
            return true;
        }
        release_ahead(first);
        return open_file_now(folder, name, file);
    }
    expected.stalled = false;
    if (!open_file_now(folder, name, file)) {
        return false;
    }
    probe_cache_when_due(static_cast<int>(file.handle));
    return true;
}

void expect_files(const OpenFolder& folder, std::vector<std::string> names) {
    drop_expected_files();
    if (depth_chosen && chosen_depth == 0) {
        return;
    }
    const FileSystemKind kind = kind_of(folder);
    if (kind == FileSystemKind::InMemory && ring_use != RingUse::ForcedOn) {
        return;
    }
    if (walk_descriptor_ceiling == 0) {
        walk_descriptor_ceiling = descriptor_ceiling();
    }
    expected.descriptor_ceiling = walk_descriptor_ceiling;
    expected.reading_ahead = true;
    choose_way(kind);
    expect_more_files(folder, std::move(names));
}

void expect_more_files(const OpenFolder& folder, std::vector<std::string> names) {
    if (!expected.reading_ahead) {
        return;
    }
    expected.folders.push_back(folder);
    for (std::string& name : names) {
        expected.names.push_back({expected.folders.size() - 1, std::move(name)});
    }
    // On the ring the opens start at once, to be in flight while the walk
    // lists the next folder.
    if (expected.on_ring) {
        open_more_ahead();
    }
}

bool lists_far_ahead() { return expected.reading_ahead && expected.behind_latency; }

// Each walk starts by asking the cache, the file systems and the limit
// afresh, and with a ring of its own.
void forget_expected_files() {
    drop_expected_files();
    ring_stop();
    forget_ring_lessons();
    cache = CacheGuess{};
    last_file_system = KnownFileSystem{};
    ring_refused = false;
    walk_descriptor_ceiling = 0;
}

void set_read_ahead_depth(std::size_t files) {
    forget_expected_files();
    chosen_depth = files;
    depth_chosen = true;
}

RingUse chosen_ring_use() { return ring_use; }

void set_ring_use(RingUse use) {
    forget_expected_files();
    ring_use = use;
}
