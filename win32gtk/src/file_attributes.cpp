// GetFileAttributesA, as far as the program asks: whether a path exists and
// whether it is a folder.
#include <sys/stat.h>

#include "layer.h"

DWORD WINAPI GetFileAttributesA(LPCSTR path) {
    struct stat info;
    if (path == nullptr || ::stat(path, &info) != 0) return INVALID_FILE_ATTRIBUTES;
    // Windows gives a plain file FILE_ATTRIBUTE_NORMAL (0x80) when it has no other.
    return S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : 0x80;
}
