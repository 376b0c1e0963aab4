#include "platform/path_exists.h"

#include <windows.h>

#include "platform/windows/wide_paths_windows.h"

// Asked by the wide call, as the walk then opens the folder: a path the user
// typed up to the length the form takes is found whatever MAX_PATH says.
bool path_exists(const char* path) {
    return ::GetFileAttributesW(long_path(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}
