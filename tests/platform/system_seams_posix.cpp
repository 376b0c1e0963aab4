#include "system_seams_posix.h"

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "platform/linux/name_check_linux.h"

extern "C" {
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
};

Seams seams;

void run_race() {
    const auto& path = seams.race_path;
    switch (seams.race) {
        case Race::SwapForLink:
            std::filesystem::remove(path);
            std::filesystem::create_symlink(seams.link_target, path);
            break;
        case Race::ResaveByRename: {
            const auto saved = path.string() + ".saving";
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
    seams.looks = 0;
    seams.race = race;
    seams.race_path = path;
    seams.link_target = link_target;
}

void signal_during_write(std::size_t bytes, int signal) {
    seams.signal_after = bytes;
    seams.signal = signal;
}

void fail_next_write_only_close() { seams.fail_close = true; }

void fail_write_half_way(int error) { seams.half_way_error = error; }

void disarm_seams() { seams = Seams{}; }

extern "C" bool __wrap_name_is_as_opened(int folder, const char* name, const FileStamp* stamp) {
    if (seams.race_call != 0 && ++seams.looks == seams.race_call) {
        seams.race_call = 0;
        run_race();
    }
    return __real_name_is_as_opened(folder, name, stamp);
}

// Half of the write goes through, the call after it fails.
ssize_t write_half(int fd, const void* data, std::size_t length, off_t offset) {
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
    if (seams.half_way_error != 0 && (seams.fail_next_write || length > 1)) {
        return write_half(fd, data, length, offset);
    }
    if (seams.signal == 0 || length <= seams.signal_after) {
        return __real_pwrite(fd, data, length, offset);
    }
    const ssize_t put = __real_pwrite(fd, data, seams.signal_after, offset);
    const int signal = seams.signal;
    seams.signal = 0;
    ::kill(::getpid(), signal);
    return put;
}

extern "C" int __wrap_close(int fd) {
    if (!seams.fail_close || (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY) {
        return __real_close(fd);
    }
    seams.fail_close = false;
    __real_close(fd);
    errno = EIO;
    return -1;
}
