/*
 * Writes once at the file pointer and reports the bytes taken.
 */
#include "platform/windows/write_some_windows.h"

bool write_some(HANDLE file, const unsigned char* data, DWORD length, DWORD& written) {
    written = 0;
    return ::WriteFile(file, data, length, &written, nullptr) != 0;
}
