/*
 * Writes through WriteFile while counting down a byte allowance shared by all files, where
 * UINT64_MAX means no limit. The write that would pass the allowance is cut short and reported as
 * failed.
 */
#include "failing_writes_windows.h"

#include "platform/windows/write_some_windows.h"

namespace {

std::uint64_t writable_bytes_left = UINT64_MAX;
WriteFailure failure_lasting = WriteFailure::UntilStopped;

}  // namespace

void fail_writes_after(std::uint64_t byte_count, WriteFailure lasting) {
    writable_bytes_left = byte_count;
    failure_lasting = lasting;
}

void stop_failing_writes() { writable_bytes_left = UINT64_MAX; }

bool write_some(HANDLE file, const unsigned char* data, DWORD length, DWORD& written) {
    written = 0;
    if (writable_bytes_left < length) {
        const auto allowed = static_cast<DWORD>(writable_bytes_left);
        if (allowed > 0 && !::WriteFile(file, data, allowed, &written, nullptr)) {
            return false;
        }
        // After UntilStopped the allowance is normally 0: with 3 left, a write of 25 bytes puts
        // down 3, and later writes fail at once. The error is set last because WriteFile may
        // change it.
        writable_bytes_left =
            failure_lasting == WriteFailure::Once ? UINT64_MAX : writable_bytes_left - written;
        ::SetLastError(failure_lasting == WriteFailure::Once ? ERROR_CRC : ERROR_DISK_FULL);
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
