#include "platform/linux/write_all_linux.h"

#include <unistd.h>

#include <cerrno>

bool write_all(int fd, const unsigned char* data, std::size_t length, off_t offset) {
    while (length > 0) {
        const ssize_t put = ::pwrite(fd, data, length, offset);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += put;
        length -= static_cast<std::size_t>(put);
        offset += put;
    }
    return true;
}
