// Touches MIB mebibytes of anonymous memory, advised as huge pages, and
// exits. Every timed run's prepare step ends with it.
//   warm_memory MIB
//
// Why: this machine is a VM whose host takes back memory that has been free
// for about 2 s (free page reporting). The next process to fault that memory
// in pays for it again, about 3 s of system time per GiB as huge pages
// against 0.12 s for memory freed a moment before. Which run of which tool
// meets it is chance, and it moved single rows by 2 to 3 times. Memory just
// freed is what the kernel hands out next, so a run that starts right after
// this one meets memory as a machine without such a host has it.
#include <cstdio>
#include <cstdlib>

#include <sys/mman.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: warm_memory MIB\n");
        return 2;
    }
    const std::size_t size = std::strtoull(argv[1], nullptr, 10) << 20;
    if (size == 0) {
        return 0;
    }
    void* block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) {
        std::perror("warm_memory: mmap");
        return 1;
    }
    ::madvise(block, size, MADV_HUGEPAGE);
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    volatile char* bytes = static_cast<char*>(block);
    for (std::size_t at = 0; at < size; at += page) {
        bytes[at] = 1;
    }
    return 0;
}
