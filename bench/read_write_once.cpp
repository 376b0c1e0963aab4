// The floor of a design that holds a file's whole content in one block: one
// read loop into one malloc'd block of the file's size, that block written to
// a new file in the same folder, renamed over the original. Nothing is
// searched or edited.
//   read_write_once FILE
// Exits 0 when the file was rewritten, 1 otherwise.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool rewrite_once(const char* path) {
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
    if (target >= 0) {
        written = ::close(target) == 0 && written;
        written = written && ::rename(temporary.c_str(), path) == 0;
        if (!written) {
            ::unlink(temporary.c_str());
        }
    }
    std::free(block);
    return written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: read_write_once FILE\n", stderr);
        return 1;
    }
    if (!rewrite_once(argv[1])) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
