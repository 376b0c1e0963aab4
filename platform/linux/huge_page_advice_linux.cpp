#include "platform/read_block.h"

#include <sys/mman.h>
#include <unistd.h>

// Memory the process has never touched is slow to fault in a page at a time;
// a block of several megabytes asks for huge pages, where the system has them
// on request, so reading a large file into it faults in 2 MiB at a time. The
// advice covers the block's whole mapping, rounded out to page boundaries:
// advice on only the whole huge pages inside it would split the mapping in
// three, and a mapping in pieces cannot be grown in place by mremap, so
// realloc would copy the whole block when a lengthening edit grows it. A
// refusal changes nothing.
void advise_read_block(unsigned char* block, std::size_t size) {
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    if (size < 2 * kHugePage) {
        return;
    }
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(block) & ~(page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(block) + size + page - 1) & ~(page - 1);
    ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}
