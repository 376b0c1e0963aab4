/*
 * Follows links, so a dangling one, like any other stat failure, gives false.
 */
#include "platform/path_exists.h"

#include <sys/stat.h>

bool path_exists(const char* path) {
    struct stat info;
    return ::stat(path, &info) == 0;
}
