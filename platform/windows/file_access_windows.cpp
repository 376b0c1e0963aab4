#include "platform/file_access.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/windows/file_identity_windows.h"
#include "platform/read_block.h"
#include "platform/temporary_name.h"
#include "platform/windows/write_some_windows.h"

namespace {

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
    HANDLE release() {
        HANDLE kept = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return kept;
    }
    void reset(HANDLE handle) {
        if (valid()) {
            ::CloseHandle(handle_);
        }
        handle_ = handle;
    }

private:
    HANDLE handle_;
};

// A file on a disk, as opposed to a console, printer port or pipe that a
// name such as "CON" or "LPT1" opens.
bool is_disk_file(HANDLE handle) { return ::GetFileType(handle) == FILE_TYPE_DISK; }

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
    const std::string folder = folder_of(target);
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        temporary = folder + new_temporary_name();
        HANDLE file = ::CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS) {
            return file;
        }
    }
    return INVALID_HANDLE_VALUE;
}

// The last look before the new content takes the name: the name must still
// lead to the very file that was opened, as it was then.
bool name_is_as_opened(const std::string& target, const FileStamp& as_opened) {
    FileStamp now;
    return stamp_of_path(target.c_str(), now) && stamps_match(now, as_opened);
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

// Writes a temporary file beside the original, closes it (where a failed
// write may be reported last) and puts it in the original's place only if
// the name still leads to the file as it was opened. Failed: a failed write
// or a changed name, which is left with what it has now. CannotReplace: the
// replacement could not be made or put in place, the original untouched.
Replaced replace_by_rename(const std::string& target, const FileStamp& as_opened,
                           const unsigned char* data, std::uint32_t length,
                           FileIdentity& identity_after) {
    std::string temporary;
    HANDLE file = create_temporary(target, temporary);
    if (file == INVALID_HANDLE_VALUE) {
        return Replaced::CannotReplace;
    }
    const bool written = write_all_at(file, 0, data, length);
    const bool closed = ::CloseHandle(file) != 0;
    if (!written || !closed || !name_is_as_opened(target, as_opened)) {
        ::DeleteFileA(temporary.c_str());
        return Replaced::Failed;
    }
    const Replaced result = put_in_place(target, temporary);
    if (result == Replaced::Done) {
        identity_after = identity_of_path(target.c_str());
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

// One ReadFile call asks for at most 1 GiB, its count being a DWORD; a
// larger block is filled by several calls.
constexpr DWORD kLongestRead = 0x40000000;

std::int64_t read_some(std::intptr_t handle, unsigned char* into, std::size_t room) {
    const DWORD request = room > kLongestRead ? kLongestRead : static_cast<DWORD>(room);
    DWORD got = 0;
    if (!::ReadFile(reinterpret_cast<HANDLE>(handle), into, request, &got, nullptr)) {
        return -1;
    }
    return got;
}

void advise_read_block(unsigned char*, std::size_t) {}

bool open_file(const OpenFolder& folder, const char* name, OpenedFile& file) {
    file = OpenedFile{};
    file.path = folder.path + name;
    Handle opened(::CreateFileA(file.path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    BY_HANDLE_FILE_INFORMATION information;
    if (!opened.valid() || !is_disk_file(opened.get()) ||
        !::GetFileInformationByHandle(opened.get(), &information)) {
        return false;
    }
    file.as_opened = stamp_of(information);
    // The file a path leads to, through any links, so that a link stays a
    // link and the file is replaced in its own folder.
    file.name = target_path(opened.get(), file.path.c_str());
    file.handle = reinterpret_cast<std::intptr_t>(opened.release());
    return true;
}

void close_file(OpenedFile& file) {
    if (file.handle >= 0) {
        ::CloseHandle(reinterpret_cast<HANDLE>(file.handle));
    }
    file.handle = -1;
}

bool replace_opened_file(OpenedFile& file, const unsigned char* data, std::uint32_t length,
                         FileIdentity& identity_after) {
    // Nothing of ours may hold the file open while it is replaced.
    close_file(file);
    const char* target = file.name.c_str();
    // The name's own attributes, then (below) those of the file it leads to.
    const DWORD attributes = ::GetFileAttributesA(target);
    if (attributes == INVALID_FILE_ATTRIBUTES || untouchable(attributes)) {
        return false;
    }
    // Opening for writing asks the system whether this user may write the
    // file and whether anyone holding it open lets us. The attributes are
    // checked as well because Wine, as root, lets a read-only file be written.
    // Asking for delete access too tells whether the file may be replaced:
    // refused, it can still be written in place.
    Handle writable(open_for_writing(target, DELETE));
    const bool may_replace = writable.valid();
    if (!may_replace) {
        writable.reset(open_for_writing(target, 0));
    }
    BY_HANDLE_FILE_INFORMATION original;
    if (!writable.valid() || !is_disk_file(writable.get()) ||
        !::GetFileInformationByHandle(writable.get(), &original) ||
        untouchable(original.dwFileAttributes) ||
        !stamps_match(stamp_of(original), file.as_opened)) {
        return false;
    }
    identity_after = file.as_opened.identity;
    Replaced replaced = Replaced::CannotReplace;
    // A rename would split a file with several names into two.
    if (may_replace && original.nNumberOfLinks <= 1) {
        writable.close();
        replaced = replace_by_rename(file.name, file.as_opened, data, length, identity_after);
        if (replaced == Replaced::CannotReplace) {
            writable.reset(open_for_writing(target, 0));
            if (!writable.valid() || !name_is_as_opened(file.name, file.as_opened)) {
                return false;
            }
        }
    }
    if (replaced == Replaced::CannotReplace) {
        replaced = rewrite_in_place(writable.get(), file.as_opened.size, data, length)
                       ? Replaced::Done
                       : Replaced::Failed;
    }
    return replaced == Replaced::Done;
}
