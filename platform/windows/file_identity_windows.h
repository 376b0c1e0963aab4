#pragma once
// What the Windows sources take from an open handle.
#include <windows.h>

#include "platform/file_access.h"

// Every sharing mode: the handle keeps no other program from its work.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

FileStamp stamp_of(const BY_HANDLE_FILE_INFORMATION& information);

// The identity of what `path` (a "\\?\" path) names, a folder included;
// unknown on failure.
FileIdentity identity_of_path(const wchar_t* path);

// The file or folder at `path`, opened for nothing but questions, as it is
// now; false when it cannot be asked.
bool stamp_of_path(const wchar_t* path, FileStamp& stamp);

inline bool stamps_match(const FileStamp& a, const FileStamp& b) {
    return same_file(a.identity, b.identity) && a.size == b.size && a.modified == b.modified;
}
