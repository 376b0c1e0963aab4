/*
 * Turns the BOOL result of each system call into an error code, trying once only.
 */
#include "platform/windows/replace_calls_windows.h"

namespace {

DWORD error_unless(BOOL done) { return done ? ERROR_SUCCESS : ::GetLastError(); }

}  // namespace

DWORD replace_file_keeping(const wchar_t* target, const wchar_t* replacement,
                           const wchar_t* backup) {
    return error_unless(::ReplaceFileW(target, replacement, backup, 0, nullptr, nullptr));
}

DWORD move_file_to_free_name(const wchar_t* from, const wchar_t* to) {
    // With no flags, a taken `to` fails the call.
    return error_unless(::MoveFileExW(from, to, 0));
}
