#include "platform/file_access.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/read_block.h"
#include "platform/write_faults.h"

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Rewriting a hidden or system file in place would fail or give it normal
// attributes, and a read-only file stays as it is for everyone.
constexpr DWORD kUntouchable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                               FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY |
                               FILE_ATTRIBUTE_DEVICE;

class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { close(); }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }
    void close() { reset(INVALID_HANDLE_VALUE); }
    void reset(HANDLE handle) {
        if (valid()) {
            ::CloseHandle(handle_);
        }
        handle_ = handle;
    }

private:
    HANDLE handle_;
};

FileIdentity identity_of(const BY_HANDLE_FILE_INFORMATION& information) {
    return {information.dwVolumeSerialNumber,
            (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow, true};
}

std::uint64_t size_of(const BY_HANDLE_FILE_INFORMATION& information) {
    return (std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow;
}

// A file on a disk, as opposed to a console, printer port or pipe that a
// name such as "CON" or "LPT1" opens.
bool is_disk_file(HANDLE handle) { return ::GetFileType(handle) == FILE_TYPE_DISK; }

// ---- fault injection --------------------------------------------------------

std::uint64_t writable_bytes_left = UINT64_MAX;

// WriteFile, except that a test may make it fail part way as a full disk does.
bool write_some(HANDLE file, const unsigned char* data, DWORD length, DWORD& written) {
    written = 0;
    if (writable_bytes_left < length) {
        DWORD allowed = static_cast<DWORD>(writable_bytes_left);
        if (allowed > 0 && !::WriteFile(file, data, allowed, &written, nullptr)) {
            return false;
        }
        writable_bytes_left -= written;
        ::SetLastError(ERROR_DISK_FULL);
        return false;
    }
    if (!::WriteFile(file, data, length, &written, nullptr)) {
        return false;
    }
    if (writable_bytes_left != UINT64_MAX) {
        writable_bytes_left -= written;
    }
    return true;
}

// ---- reading ----------------------------------------------------------------

// Reads until end of file, growing the buffer when the file turns out longer
// than it was. Fails when the file reaches 4 GiB.
bool read_to_end(HANDLE file, unsigned char*& buffer, std::size_t capacity,
                 std::size_t& filled) {
    filled = 0;
    for (;;) {
        if (filled == capacity && !grow_read_block(buffer, capacity)) {
            return false;
        }
        const std::size_t room = capacity - filled;
        const DWORD request = room > 0x40000000 ? 0x40000000 : static_cast<DWORD>(room);
        DWORD got = 0;
        if (!::ReadFile(file, buffer + filled, request, &got, nullptr)) {
            return false;
        }
        if (got == 0) {
            return true;
        }
        filled += got;
    }
}

bool read_open_file(HANDLE file, FileContent& content) {
    BY_HANDLE_FILE_INFORMATION information;
    if (!is_disk_file(file) || !::GetFileInformationByHandle(file, &information)) {
        return false;
    }
    std::size_t capacity = 0;
    unsigned char* buffer = new_read_block(size_of(information), capacity);
    std::size_t filled = 0;
    if (buffer == nullptr || !read_to_end(file, buffer, capacity, filled)) {
        std::free(buffer);
        return false;
    }
    content.data = fit_read_block(buffer, filled);
    content.length = static_cast<std::uint32_t>(filled);
    content.identity = identity_of(information);
    return true;
}

// ---- writing ----------------------------------------------------------------

bool seek_to(HANDLE file, std::uint64_t offset) {
    LARGE_INTEGER distance;
    distance.QuadPart = static_cast<LONGLONG>(offset);
    return ::SetFilePointerEx(file, distance, nullptr, FILE_BEGIN) != 0;
}

bool write_all_at(HANDLE file, std::uint64_t offset, const unsigned char* data,
                  std::size_t length) {
    if (!seek_to(file, offset)) {
        return false;
    }
    while (length > 0) {
        DWORD written = 0;
        if (!write_some(file, data, static_cast<DWORD>(length), written)) {
            return false;
        }
        data += written;
        length -= written;
    }
    return true;
}

bool cut_at(HANDLE file, std::uint64_t length) {
    return seek_to(file, length) && ::SetEndOfFile(file) != 0;
}

// The file a path leads to, through any links, so that a link stays a link
// and the file is replaced in its own folder. The system's answer carries the
// "\\?\" prefix, which every call below accepts.
std::string target_path(HANDLE file, const char* path) {
    char final_path[MAX_PATH * 4];
    const DWORD length = ::GetFinalPathNameByHandleA(file, final_path, sizeof final_path,
                                                     FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0 || length >= sizeof final_path) {
        return path;
    }
    return std::string(final_path, length);
}

std::string folder_of(const std::string& path) {
    const std::size_t separator = path.find_last_of("\\/");
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

// A fresh file beside the target, named so that it cannot be one of the
// user's files, opened by nobody else.
HANDLE create_temporary(const std::string& target, std::string& temporary) {
    static unsigned counter = 0;
    const std::string folder = folder_of(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[48];
        std::snprintf(name, sizeof name, ".tessaline-%lx-%x.tmp",
                      static_cast<unsigned long>(::GetCurrentProcessId()), ++counter);
        temporary = folder + name;
        HANDLE file = ::CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS) {
            return file;
        }
    }
    return INVALID_HANDLE_VALUE;
}

FileIdentity identity_of_path(const std::string& path) {
    Handle file(::CreateFileA(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION information;
    if (!file.valid() || !::GetFileInformationByHandle(file.get(), &information)) {
        return {};
    }
    return identity_of(information);
}

enum class Replaced : std::uint8_t { Done, Failed, CannotReplace };

// ReplaceFileA gives the new file the original's attributes, security and
// streams, or fails with the original in place. Two of its failures leave the
// original gone and the new content under the temporary name; it is then
// moved into place, so the content is never lost.
Replaced put_in_place(const std::string& target, const std::string& temporary) {
    if (::ReplaceFileA(target.c_str(), temporary.c_str(), nullptr, 0, nullptr, nullptr)) {
        return Replaced::Done;
    }
    const DWORD error = ::GetLastError();
    if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT || error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
        return ::MoveFileExA(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)
                   ? Replaced::Done
                   : Replaced::Failed;
    }
    return Replaced::CannotReplace;
}

// Writes a temporary file beside the original and puts it in the original's
// place. A failed write leaves the original untouched; CannotReplace means
// the replacement could not be made or put in place, the original untouched.
Replaced replace_by_rename(const std::string& target, const unsigned char* data,
                           std::uint32_t length, FileIdentity& identity_after) {
    std::string temporary;
    Handle file(create_temporary(target, temporary));
    if (!file.valid()) {
        return Replaced::CannotReplace;
    }
    const bool written = write_all_at(file.get(), 0, data, length);
    file.close();
    if (!written) {
        ::DeleteFileA(temporary.c_str());
        return Replaced::Failed;
    }
    const Replaced result = put_in_place(target, temporary);
    if (result == Replaced::Done) {
        identity_after = identity_of_path(target);
    } else if (result == Replaced::CannotReplace) {
        ::DeleteFileA(temporary.c_str());
    }
    // FIXME: when the original is gone and the move failed too, the content
    // stays under the temporary name, the only copy left; nothing tells the user.
    return result;
}

// Rewrites the file itself, for a file with several names or one that cannot
// be replaced. The part that lengthens the file is written first, so a full
// disk stops the write before any old byte is overwritten, and the file is
// cut back to what it was.
bool rewrite_in_place(HANDLE file, std::uint64_t old_size, const unsigned char* data,
                      std::uint32_t length) {
    if (length > old_size) {
        const auto head = static_cast<std::size_t>(old_size);
        if (!write_all_at(file, old_size, data + head, length - head)) {
            cut_at(file, old_size);
            return false;
        }
        return write_all_at(file, 0, data, head);
    }
    return write_all_at(file, 0, data, length) && cut_at(file, length);
}

bool untouchable(DWORD attributes) { return (attributes & kUntouchable) != 0; }

HANDLE open_for_writing(const char* path, DWORD extra_access) {
    return ::CreateFileA(path, GENERIC_READ | GENERIC_WRITE | extra_access, kShareAll, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

void fail_writes_after(std::uint64_t byte_count) { writable_bytes_left = byte_count; }

void stop_failing_writes() { writable_bytes_left = UINT64_MAX; }

bool read_whole_file(const char* path, FileContent& content) {
    content = FileContent{};
    Handle file(::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    return file.valid() && read_open_file(file.get(), content);
}

bool replace_file_content(const char* path, const unsigned char* data, std::uint32_t length,
                          FileIdentity& identity_after) {
    // The name's own attributes, then (below) those of the file it leads to.
    const DWORD attributes = ::GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || untouchable(attributes)) {
        return false;
    }
    // Opening for writing asks the system whether this user may write the
    // file and whether anyone holding it open lets us. The attributes are
    // checked as well because Wine, as root, lets a read-only file be written.
    // Asking for delete access too tells whether the file may be replaced:
    // refused, it can still be written in place.
    Handle file(open_for_writing(path, DELETE));
    const bool may_replace = file.valid();
    if (!may_replace) {
        file.reset(open_for_writing(path, 0));
    }
    BY_HANDLE_FILE_INFORMATION original;
    if (!file.valid() || !is_disk_file(file.get()) ||
        !::GetFileInformationByHandle(file.get(), &original) ||
        untouchable(original.dwFileAttributes)) {
        return false;
    }
    identity_after = identity_of(original);
    Replaced replaced = Replaced::CannotReplace;
    // A rename would split a file with several names into two.
    if (may_replace && original.nNumberOfLinks <= 1) {
        const std::string target = target_path(file.get(), path);
        // Nothing of ours may hold the file open while it is replaced.
        file.close();
        replaced = replace_by_rename(target, data, length, identity_after);
        if (replaced == Replaced::CannotReplace) {
            file.reset(open_for_writing(target.c_str(), 0));
        }
    }
    if (replaced == Replaced::CannotReplace) {
        replaced = file.valid() && rewrite_in_place(file.get(), size_of(original), data, length)
                       ? Replaced::Done
                       : Replaced::Failed;
    }
    return replaced == Replaced::Done;
}
