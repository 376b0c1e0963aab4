#include "platform/path_exists.h"

#include <windows.h>

bool path_exists(const char* path) {
    return ::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}
