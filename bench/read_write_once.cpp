// The floor of a design that holds a file's whole content in one block: one
// read loop into one malloc'd block of the file's size, that block written to
// a new file in the same folder, renamed over the original. Nothing is
// searched or edited. With --sync the new file is made durable before the
// rename and its folder after it, by the program's rule (floor_durability.h).
//   read_write_once [--sync] FILE
// Exits 0 when the file was rewritten, 1 otherwise.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bench/floor_durability.h"

namespace {

// Moves the whole block by repeated calls of `move_some(done)`, which
// moves some of the bytes from `done` on and says how many; a call that
// moves none fails it. Reading and writing differ only in that call.
template <class MoveSome>
bool move_all(std::size_t size, MoveSome move_some) {
    for (std::size_t done = 0; done < size;) {
        const ssize_t moved = move_some(done);
        if (moved <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(moved);
    }
    return true;
}

// The folder that holds `path`, for its durability and its sync.
int open_folder(const char* path) {
    const char* slash = std::strrchr(path, '/');
    const std::string folder = slash == nullptr ? "." : std::string(path, slash + 1);
    return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

bool rewrite_once(const char* path, bool synced) {
    const int source = ::open(path, O_RDONLY);
    struct stat status {};
    if (source < 0 || ::fstat(source, &status) != 0) {
        return false;
    }
    const auto size = static_cast<std::size_t>(status.st_size);
    char* block = static_cast<char*>(std::malloc(size == 0 ? 1 : size));
    const bool read = block != nullptr && move_all(size, [&](std::size_t done) {
        return ::read(source, block + done, size - done);
    });
    ::close(source);
    const std::string temporary = std::string(path) + ".floor-new";
    const int target = read ? ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644) : -1;
    bool written = target >= 0 && move_all(size, [&](std::size_t done) {
        return ::write(target, block + done, size - done);
    });
    const int folder = synced ? open_folder(path) : -1;
    const FloorDurability durability = folder >= 0 ? floor_durability(folder, synced)
                                                   : FloorDurability::None;
    if (target >= 0) {
        floor_start_writeback(target, durability);
        written = written && floor_make_durable(target, durability, true);
        written = ::close(target) == 0 && written;
        written = written && ::rename(temporary.c_str(), path) == 0;
        if (written && folder >= 0) {
            floor_sync_folder(folder, durability);
        }
        if (!written) {
            ::unlink(temporary.c_str());
        }
    }
    if (folder >= 0) {
        ::close(folder);
    }
    std::free(block);
    return written;
}

}  // namespace

int main(int argc, char** argv) {
    const bool synced = argc == 3 && std::strcmp(argv[1], "--sync") == 0;
    if (argc != 2 + synced) {
        std::fputs("usage: read_write_once [--sync] FILE\n", stderr);
        return 1;
    }
    const char* path = argv[1 + synced];
    if (!rewrite_once(path, synced)) {
        std::perror(path);
        return 1;
    }
    return 0;
}
