/*
 * Turns the system's record of a file into a FileStamp of identity, size and last write time,
 * which callers compare to tell whether a name still leads to the same unchanged file; the path
 * versions open a handle just for the query.
 */
#include "platform/windows/file_identity_windows.h"

FileStamp stamp_of(const BY_HANDLE_FILE_INFORMATION& information) {
    FileStamp stamp;
    // Each half is widened before the shift, as shifting a 32-bit value by 32 is undefined: high
    // 1, low 5 gives 0x100000005.
    stamp.identity = {information.dwVolumeSerialNumber,
                      (std::uint64_t{information.nFileIndexHigh} << 32) |
                          information.nFileIndexLow,
                      true};
    stamp.size = (std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow;
    // 100-nanosecond ticks; the system keeps no change time here.
    stamp.modified = static_cast<std::int64_t>(
        ((std::uint64_t{information.ftLastWriteTime.dwHighDateTime} << 32) |
         information.ftLastWriteTime.dwLowDateTime) *
        100);
    return stamp;
}

// Access 0 asks for metadata only, so a file held open without sharing can still be stamped. Links
// are followed; on failure `stamp` keeps its old value.
bool stamp_of_path(const wchar_t* path, FileStamp& stamp) {
    // Backup semantics let the same call open folders.
    HANDLE handle = ::CreateFileW(path, 0, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION information;
    const bool asked = ::GetFileInformationByHandle(handle, &information) != 0;
    ::CloseHandle(handle);
    if (asked) {
        stamp = stamp_of(information);
    }
    return asked;
}

// Failure yields a default identity, not an error.
FileIdentity identity_of_path(const wchar_t* path) {
    FileStamp stamp;
    return stamp_of_path(path, stamp) ? stamp.identity : FileIdentity{};
}
