// Files opened, looked at and read ahead on the ring. Each completion moves
// its file on: opened, it is looked at (fstat on a local disk, a look on the
// ring at the descriptor behind latency, where each fstat would be one more
// round trip), then read into a block of its size in one request. A file too
// large for what may be in flight is only opened and hinted, and read at its
// turn. Whatever the ring refuses is done by the plain call instead.
#include "platform/linux/ring_read_ahead_linux.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <algorithm>
#include <deque>
#include <string>

#include "platform/linux/open_now_linux.h"
#include "platform/linux/ring_linux.h"
#include "platform/linux/stat_linux.h"
#include "platform/read_block.h"

namespace {

enum class Request : std::uint64_t { Open = 0, Look = 1, Read = 2, Close = 3, LookAtFolder = 4 };

// A completion names its request and its file (by sequence) or, for a close,
// its descriptor.
std::uint64_t tag(std::uint64_t number, Request request) {
    return number << 3 | static_cast<std::uint64_t>(request);
}
Request request_of(std::uint64_t tagged) { return static_cast<Request>(tagged & 7); }
std::uint64_t number_of(std::uint64_t tagged) { return tagged >> 3; }

// Where the looks at sub-folders write what they find, which nobody reads,
// and their names, kept until the last look has come back: a polled ring's
// kernel thread reads a name when it takes the request, not when it is
// submitted.
struct FolderLooks {
    struct statx found {};
    std::deque<std::string> names;
    std::uint32_t in_flight = 0;
};

struct Lessons {
    // A read on the ring of a descriptor opened without blocking was refused
    // with EAGAIN (a user-space file system): descriptors are made blocking
    // before they are read.
    bool read_needs_blocking = false;
    std::uint32_t closes_in_flight = 0;
};

struct KeptContent {
    int fd = -1;
    unsigned char* block = nullptr;
    std::size_t length = 0;
};

Lessons lessons;
KeptContent kept;
FolderLooks folder_looks;

bool is_refusal(int result) { return result == -EINVAL || result == -EOPNOTSUPP; }

AheadFile* ahead_file_with(std::uint64_t sequence) {
    if (expected.ahead.empty() || sequence < expected.ahead.front().sequence) {
        return nullptr;
    }
    const std::uint64_t at = sequence - expected.ahead.front().sequence;
    return at < expected.ahead.size() ? &expected.ahead[at] : nullptr;
}

void fail(AheadFile& file) {
    release_ahead(file);
    file.stage = AheadStage::Failed;
}

void opened(AheadFile& file, int result);

// Where the ring refuses opens, each is a plain call; its file is then
// looked at and read on the ring as any other.
void open_now(AheadFile& file, int flags) {
    const int fd = ::openat(static_cast<int>(folder_of(file).handle), file.name.c_str(), flags);
    opened(file, fd >= 0 ? fd : -errno);
}

void queue_open(AheadFile& file) {
    const int flags = kReadingFlags | (file.without_no_atime ? 0 : O_NOATIME);
    if (!ring_offers(IORING_OP_OPENAT)) {
        open_now(file, flags);
        return;
    }
    io_uring_sqe* request = ring_request();
    if (request == nullptr) {
        file.stage = AheadStage::Failed;
        return;
    }
    io_uring_prep_openat(request, static_cast<int>(folder_of(file).handle), file.name.c_str(),
                         flags, 0);
    io_uring_sqe_set_data64(request, tag(file.sequence, Request::Open));
    // Straight to the kernel's workers: on a cold tree or behind latency an
    // open first tried without blocking almost always has to go there anyway,
    // and going there at once lets them start as many as are in flight.
    io_uring_sqe_set_flags(request, IOSQE_ASYNC);
    file.stage = AheadStage::Opening;
}

void queue_look(AheadFile& file) {
    io_uring_sqe* request = ring_request();
    if (request == nullptr) {
        return;
    }
    io_uring_prep_statx(request, static_cast<int>(file.file.handle), "",
                        AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, kStampMask, &file.look);
    io_uring_sqe_set_data64(request, tag(file.sequence, Request::Look));
    file.stage = AheadStage::Looking;
}

// The status flags F_SETFL changes: those it was opened with, less O_NONBLOCK.
void make_blocking(const AheadFile& file) {
    ::fcntl(static_cast<int>(file.file.handle), F_SETFL, file.without_no_atime ? 0 : O_NOATIME);
}

bool queue_read(AheadFile& file) {
    io_uring_sqe* request = ring_request();
    if (request == nullptr) {
        return false;
    }
    if (lessons.read_needs_blocking) {
        make_blocking(file);
    }
    // At offset 0, leaving the file's position where it was, so that a read
    // at its turn starts from the beginning whatever the ring read.
    io_uring_prep_read(request, static_cast<int>(file.file.handle), file.block,
                       static_cast<unsigned>(file.capacity), 0);
    io_uring_sqe_set_data64(request, tag(file.sequence, Request::Read));
    file.stage = AheadStage::Reading;
    return true;
}

void hint(AheadFile& file, std::uint64_t room) {
    file.bytes = std::min(file.file.as_opened.size, room);
    if (file.bytes > 0) {
        ::posix_fadvise(static_cast<int>(file.file.handle), 0, static_cast<off_t>(file.bytes),
                        POSIX_FADV_WILLNEED);
    }
    expected.bytes_in_flight += file.bytes;
    file.stage = AheadStage::Ready;
}

// Read on the ring when its block fits in what may be in flight; a larger
// file is only hinted.
void start_reading(AheadFile& file) {
    const std::uint64_t room = kMostBytesInFlight - std::min(expected.bytes_in_flight, kMostBytesInFlight);
    if (ring_offers(IORING_OP_READ) && file.file.as_opened.size < room) {
        file.block = new_read_block(file.file.as_opened.size, file.capacity);
        if (file.block != nullptr && file.capacity <= room && queue_read(file)) {
            file.bytes = file.capacity;
            expected.bytes_in_flight += file.bytes;
            return;
        }
        std::free(file.block);
        file.block = nullptr;
    }
    hint(file, room);
}

// Anything but a regular file (a FIFO or device put in the file's place) is
// never read; at its turn it fails as it would without read-ahead.
template <typename Info>
void identified(AheadFile& file, mode_t mode, const Info& info) {
    if (!S_ISREG(mode)) {
        fail(file);
        return;
    }
    file.file.as_opened = stamp_of(info);
    probe_cache_when_due(static_cast<int>(file.file.handle));
    start_reading(file);
}

void look_now(AheadFile& file) {
    struct stat info;
    if (::fstat(static_cast<int>(file.file.handle), &info) != 0) {
        fail(file);
        return;
    }
    identified(file, info.st_mode, info);
}

// A descriptor beyond the ceiling stops the read-ahead until this file's
// turn, as with plain calls.
void opened(AheadFile& file, int result) {
    if (result == -EPERM && !file.without_no_atime) {
        file.without_no_atime = true;
        queue_open(file);
        return;
    }
    if (result < 0) {
        if (is_refusal(result)) {
            ring_refuses(IORING_OP_OPENAT);
        }
        file.stage = AheadStage::Failed;  // a link, a name gone, a refusal: opened at its turn
        return;
    }
    expected.highest_descriptor = std::max(expected.highest_descriptor, result);
    if (static_cast<std::uint64_t>(result) >= expected.descriptor_ceiling) {
        ::close(result);
        file.stage = AheadStage::Failed;
        expected.stalled = true;
        return;
    }
    file.file.handle = result;
    file.file.folder = folder_of(file).handle;
    file.file.name = file.name;
    file.file.path = folder_of(file).path + file.name;
    if (expected.behind_latency && ring_offers(IORING_OP_STATX)) {
        queue_look(file);
        if (file.stage == AheadStage::Looking) {
            return;
        }
    }
    look_now(file);
}

void looked(AheadFile& file, int result) {
    if (result < 0) {
        if (is_refusal(result)) {
            ring_refuses(IORING_OP_STATX);
        }
        look_now(file);
        return;
    }
    identified(file, file.look.stx_mode, file.look);
}

// A read the ring refuses leaves the file to be read at its turn.
void was_read(AheadFile& file, int result) {
    if (result == -EAGAIN && !lessons.read_needs_blocking) {
        lessons.read_needs_blocking = true;
        if (queue_read(file)) {
            return;
        }
    }
    if (is_refusal(result)) {
        ring_refuses(IORING_OP_READ);
    }
    file.read = result;
    file.stage = AheadStage::Ready;
}

void closed(int fd, int result) {
    --lessons.closes_in_flight;
    if (is_refusal(result)) {
        ring_refuses(IORING_OP_CLOSE);
        ::close(fd);
    }
}

void take(const io_uring_cqe& completion) {
    const std::uint64_t tagged = io_uring_cqe_get_data64(&completion);
    const Request request = request_of(tagged);
    if (request == Request::Close) {
        closed(static_cast<int>(number_of(tagged)), completion.res);
        return;
    }
    if (request == Request::LookAtFolder) {
        if (is_refusal(completion.res)) {
            ring_refuses(IORING_OP_STATX);
        }
        if (--folder_looks.in_flight == 0) {
            folder_looks.names.clear();
        }
        return;
    }
    AheadFile* file = ahead_file_with(number_of(tagged));
    if (file == nullptr) {
        // Never happens while files are drained before they are dropped;
        // a descriptor opened for nobody is still closed.
        if (request == Request::Open && completion.res >= 0) {
            ::close(completion.res);
        }
        return;
    }
    switch (request) {
        case Request::Open: opened(*file, completion.res); break;
        case Request::Look: looked(*file, completion.res); break;
        case Request::Read: was_read(*file, completion.res); break;
        case Request::Close:
        case Request::LookAtFolder: break;
    }
}

void take_all_come() {
    while (io_uring_cqe* completion = ring_completion()) {
        const io_uring_cqe copy = *completion;
        ring_done(completion);
        take(copy);
    }
}

bool is_settled(const AheadFile& file) {
    return file.stage == AheadStage::Ready || file.stage == AheadStage::Failed;
}

// Whether the content read on the ring is the whole file: the request asked
// for more than the file's size, so a shorter read at exactly its size is
// its end; anything else is read again at its turn.
bool read_whole(const AheadFile& file) {
    return file.block != nullptr && file.read >= 0 &&
           static_cast<std::uint64_t>(file.read) == file.file.as_opened.size &&
           static_cast<std::size_t>(file.read) < file.capacity;
}

void free_kept() {
    std::free(kept.block);
    kept = KeptContent{};
}

}  // namespace

void ring_open_ahead(AheadFile& file) { queue_open(file); }

void ring_settle(AheadFile& file) {
    take_all_come();
    while (!is_settled(file)) {
        if (ring_in_flight() == 0) {
            fail(file);  // nothing left that could settle it: opened at its turn
            break;
        }
        ring_wait();
        take_all_come();
    }
    ring_submit();
}

// Closes and looks at folders may still be in flight: they hold nothing of
// the files'.
void ring_drain() {
    for (AheadFile& file : expected.ahead) {
        ring_settle(file);
    }
}

void look_ahead_at_folders(const OpenFolder& folder, const std::vector<ListingRecord>& entries) {
    if (!expected.on_ring || !ring_offers(IORING_OP_STATX)) {
        return;
    }
    // The first ones only: the walk reaches later ones long after, and the
    // ring's completions have room for the files' requests beside them.
    constexpr std::size_t kMostFolderLooks = 32;
    std::size_t looks = 0;
    for (const ListingRecord& entry : entries) {
        if (entry.kind != EntryKind::Folder || entry.name[0] == '.') {
            continue;
        }
        if (++looks > kMostFolderLooks) {
            break;
        }
        io_uring_sqe* request = ring_request();
        if (request == nullptr) {
            break;
        }
        folder_looks.names.push_back(entry.name);
        ++folder_looks.in_flight;
        io_uring_prep_statx(request, static_cast<int>(folder.handle),
                            folder_looks.names.back().c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE,
                            &folder_looks.found);
        io_uring_sqe_set_data64(request, tag(0, Request::LookAtFolder));
        io_uring_sqe_set_flags(request, IOSQE_ASYNC);
    }
    ring_submit();
}

bool ring_close_later(int fd) {
    if (!expected.behind_latency || !ring_offers(IORING_OP_CLOSE)) {
        return false;
    }
    io_uring_sqe* request = ring_request();
    if (request == nullptr) {
        return false;
    }
    io_uring_prep_close(request, fd);
    io_uring_sqe_set_data64(request, tag(static_cast<std::uint64_t>(fd), Request::Close));
    ++lessons.closes_in_flight;
    return true;
}

std::uint32_t ring_closes_in_flight() { return lessons.closes_in_flight; }

void keep_content_read_ahead(AheadFile& file) {
    free_kept();
    if (read_whole(file)) {
        kept.fd = static_cast<int>(file.file.handle);
        kept.block = file.block;
        kept.length = static_cast<std::size_t>(file.read);
    } else {
        std::free(file.block);
    }
    file.block = nullptr;
}

void forget_content_read_ahead(int fd) {
    if (kept.fd == fd) {
        free_kept();
    }
}

// After the ring has stopped, with nothing in flight.
void forget_ring_lessons() {
    free_kept();
    lessons = Lessons{};
    folder_looks.names.clear();
    folder_looks.in_flight = 0;
}

bool take_content_read_ahead(const OpenedFile& file, unsigned char*& data, std::uint32_t& length) {
    if (kept.fd < 0 || kept.fd != file.handle) {
        return false;
    }
    data = fit_read_block(kept.block, kept.length);
    length = static_cast<std::uint32_t>(kept.length);
    kept = KeptContent{};
    return true;
}
