/*
 * Repeats only a read that a signal interrupted; short counts, 0 at the end and other errors (-1)
 * go straight back.
 */
#include "platform/read_block.h"

#include <unistd.h>

#include <cerrno>

std::int64_t read_some(std::intptr_t handle, unsigned char* into, std::size_t room) {
    for (;;) {
        const ssize_t got = ::read(static_cast<int>(handle), into, room);
        if (got >= 0 || errno != EINTR) {
            return got;
        }
    }
}
