/*
 * Arming functions record a misfortune in the shared `seams`, and nothing happens until the code
 * under test reaches the wrapped name check, pwrite or close, which acts it out around the real
 * call. A wrapper clears its own trigger as it fires. The record also carries results back, such
 * as which file was raced, so a test reads them before disarm_seams() wipes everything.
 */
#include "system_seams_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "platform/linux/name_check_linux.h"

extern "C" {
// The linker's wrap option sends calls of `f` to `__wrap_f` and leaves the original reachable as
// `__real_f`. C linkage carries no types, so these signatures must be kept equal to the originals
// by hand.
bool __real_name_is_as_opened(int folder, const char* name, const FileStamp* stamp);
ssize_t __real_pwrite(int fd, const void* data, std::size_t length, off_t offset);
int __real_close(int fd);
}

namespace {

struct Seams {
    int race_call = 0;  // 0: no race armed
    int looks = 0;
    Race race = Race::Delete;
    std::filesystem::path race_path;
    std::filesystem::path link_target;
    std::size_t signal_after = 0;
    int signal = 0;  // 0: no signal armed
    bool fail_close = false;
    int half_way_error = 0;  // 0: no failing write armed
    bool fail_next_write = false;
    bool race_at_first_look = false;
    bool race_on_looked_file = false;
    std::filesystem::path race_folder;
    std::vector<std::string> race_candidates;
    bool raced_file_was_open = false;
    void (*before_race)() = nullptr;
};

Seams seams;

// `flags` picks the change: O_APPEND adds at the end, O_TRUNC empties the file first. Without
// O_CREAT a missing file stays missing.
void write_in_place(const std::filesystem::path& path, const char* bytes, int flags) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | flags);
    if (fd >= 0) {
        (void)!::write(fd, bytes, std::char_traits<char>::length(bytes));
        // The wrapped close would take this writable descriptor for the one an armed fail_close
        // waits for.
        __real_close(fd);
    }
}

void run_race() {
    const auto& path = seams.race_path;
    switch (seams.race) {
        case Race::SwapForLink:
            std::filesystem::remove(path);
            std::filesystem::create_symlink(seams.link_target, path);
            break;
        case Race::SwapForStrangersLink:
            std::filesystem::remove(path);
            std::filesystem::create_symlink(seams.link_target, path);
            (void)!::lchown(path.c_str(), 65534, 65534);
            break;
        case Race::ReplaceByFolder:
            std::filesystem::remove(path);
            std::filesystem::create_directory(path);
            break;
        case Race::ReplaceByFifo:
            std::filesystem::remove(path);
            ::mkfifo(path.c_str(), 0644);
            break;
        case Race::GrowInPlace: write_in_place(path, " the end", O_APPEND); break;
        case Race::ShrinkInPlace: write_in_place(path, "the", O_TRUNC); break;
        case Race::ResaveByRename: {
            const auto saved = path.string() + ".saving";
            // The stream is a temporary, destroyed at the end of this statement, so the bytes are
            // in the file before the rename puts its new inode under the name.
            std::ofstream(saved, std::ios::binary) << "theirs";
            std::filesystem::rename(saved, path);
            break;
        }
        case Race::Delete: std::filesystem::remove(path); break;
    }
}

}  // namespace

void race_at_look(int call, Race race, const std::filesystem::path& path,
                  const std::filesystem::path& link_target) {
    seams.race_call = call;
    // Looks are counted from this arming, not from an earlier race.
    seams.looks = 0;
    seams.race = race;
    seams.race_path = path;
    seams.link_target = link_target;
}

void race_at_first_look(Race race, bool to_the_looked_file, const std::filesystem::path& folder,
                        const std::vector<std::string>& candidates,
                        const std::filesystem::path& link_target) {
    seams.race_at_first_look = true;
    seams.race_on_looked_file = to_the_looked_file;
    seams.race = race;
    seams.race_folder = folder;
    seams.race_candidates = candidates;
    // Stays empty when no candidate fits, which tells a caller of raced_path() that no race was
    // run.
    seams.race_path.clear();
    seams.link_target = link_target;
}

std::filesystem::path raced_path() { return seams.race_path; }

bool raced_file_was_open() { return seams.raced_file_was_open; }

void before_first_look_race(void (*hook)()) { seams.before_race = hook; }

void signal_during_write(std::size_t bytes, int signal) {
    seams.signal_after = bytes;
    seams.signal = signal;
}

void fail_next_write_only_close() { seams.fail_close = true; }

void fail_write_half_way(int error) { seams.half_way_error = error; }

void disarm_seams() { seams = Seams{}; }

namespace {

// Whether this process holds a descriptor to the file at `path`.
bool is_held_open(const std::filesystem::path& path) {
    struct stat named;
    if (::lstat(path.c_str(), &named) != 0) {
        return false;
    }
    std::error_code failed;
    // The error code turns a /proc that cannot be opened into an empty loop, hence false.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", failed)) {
        struct stat held;
        // stat follows the /proc link to the open file itself. Device and inode are both compared
        // because inode numbers repeat between file systems.
        if (::stat(entry.path().c_str(), &held) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            return true;
        }
    }
    return false;
}

void race_on_first_look(const char* looked) {
    seams.race_at_first_look = false;
    if (seams.before_race != nullptr) {
        seams.before_race();
    }
    for (const std::string& candidate : seams.race_candidates) {
        // With candidates a and b and a look at a, the flag set picks a, and clear picks b, the
        // first that differs.
        if ((candidate == looked) == seams.race_on_looked_file) {
            seams.race_path = seams.race_folder / candidate;
            // Asked before the race, which may put another inode under the name.
            seams.raced_file_was_open = is_held_open(seams.race_path);
            run_race();
            return;
        }
    }
}

}  // namespace

extern "C" bool __wrap_name_is_as_opened(int folder, const char* name, const FileStamp* stamp) {
    // Looks count only while a race is armed. With race_call 2 the first look passes and the
    // second runs the race, ahead of the real check, so that check sees the changed file.
    if (seams.race_call != 0 && ++seams.looks == seams.race_call) {
        seams.race_call = 0;
        run_race();
    }
    if (seams.race_at_first_look) {
        race_on_first_look(name);
    }
    return __real_name_is_as_opened(folder, name, stamp);
}

// Half of the write goes through, the call after it fails.
ssize_t write_half(int fd, const void* data, std::size_t length, off_t offset) {
    // For 10 bytes the first call writes 5 and sets this flag; the second fails and clears both
    // fields. Until then half_way_error stays set, as it is what routes the second call here.
    if (seams.fail_next_write) {
        seams.fail_next_write = false;
        errno = seams.half_way_error;
        seams.half_way_error = 0;
        return -1;
    }
    seams.fail_next_write = true;
    return __real_pwrite(fd, data, length / 2, offset);
}

extern "C" ssize_t __wrap_pwrite(int fd, const void* data, std::size_t length, off_t offset) {
    // One byte has no half: it would become a write of 0 bytes. Once the first half is written,
    // even a one-byte rest has to fail.
    if (seams.half_way_error != 0 && (seams.fail_next_write || length > 1)) {
        return write_half(fd, data, length, offset);
    }
    if (seams.signal == 0 || length <= seams.signal_after) {
        return __real_pwrite(fd, data, length, offset);
    }
    // Armed with 4096, a write of 4097 bytes puts 4096 and returns that short count, leaving the
    // rest to the caller.
    const ssize_t put = __real_pwrite(fd, data, seams.signal_after, offset);
    const int signal = seams.signal;
    seams.signal = 0;
    ::kill(::getpid(), signal);
    return put;
}

extern "C" int __wrap_close(int fd) {
    // Read-write descriptors count too; read-only ones pass and leave the failure armed.
    if (!seams.fail_close || (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY) {
        return __real_close(fd);
    }
    seams.fail_close = false;
    __real_close(fd);
    // Set after the real close, which could overwrite errno.
    errno = EIO;
    return -1;
}
