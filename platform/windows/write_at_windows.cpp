/*
 * Moves the handle's own file pointer to an absolute offset, then repeats bounded requests until
 * the whole length is through. Reads and writes share that pointer, so each transfer seeks first,
 * and two at once on one handle would disturb each other.
 */
#include "platform/windows/write_at_windows.h"

#include "platform/windows/write_some_windows.h"

namespace {

// Requests stay below 1 GiB, as the reads of the whole file do.
constexpr std::size_t kLargestRequest = 0x40000000;

DWORD request_for(std::size_t length) {
    return static_cast<DWORD>(length < kLargestRequest ? length : kLargestRequest);
}

bool seek_to(HANDLE file, std::uint64_t offset) {
    LARGE_INTEGER distance;
    distance.QuadPart = static_cast<LONGLONG>(offset);
    return ::SetFilePointerEx(file, distance, nullptr, FILE_BEGIN) != 0;
}

}  // namespace

bool write_all_at(HANDLE file, std::uint64_t offset, const unsigned char* data,
                  std::size_t length) {
    if (!seek_to(file, offset)) {
        return false;
    }
    while (length > 0) {
        DWORD written = 0;
        // A write that succeeds with zero bytes would otherwise repeat forever.
        if (!write_some(file, data, request_for(length), written) || written == 0) {
            return false;
        }
        data += written;
        length -= written;
    }
    return true;
}

bool read_all_at(HANDLE file, std::uint64_t offset, unsigned char* into, std::size_t length) {
    if (!seek_to(file, offset)) {
        return false;
    }
    while (length > 0) {
        DWORD got = 0;
        // At the end of the file ReadFile succeeds with zero bytes, which counts as failure here.
        if (!::ReadFile(file, into, request_for(length), &got, nullptr) || got == 0) {
            return false;
        }
        into += got;
        length -= got;
    }
    return true;
}

bool cut_at(HANDLE file, std::uint64_t length) {
    FILE_END_OF_FILE_INFO end;
    // Sets the end directly, without moving the file pointer.
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
    return ::SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end) != 0;
}
