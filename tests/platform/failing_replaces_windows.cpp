/*
 * Passes replacements and moves on to ReplaceFileW and MoveFileExW until a test asks for failures.
 * Each kind has its own error and countdown, and a call that fails uses up one. Both last beyond
 * the test that set them, until stop_failing_replaces clears them.
 */
#include "failing_replaces_windows.h"

#include "platform/windows/replace_calls_windows.h"

namespace {

struct Failing {
    DWORD error = ERROR_SUCCESS;
    int times = 0;
};

Failing replaces;
Failing moves;

bool fails_now(Failing& failing) {
    if (failing.times == 0) {
        return false;
    }
    --failing.times;
    return true;
}

}  // namespace

void fail_replaces(DWORD error, int times) { replaces = {error, times}; }

void fail_moves(DWORD error, int times) { moves = {error, times}; }

void stop_failing_replaces() {
    replaces = {};
    moves = {};
}

DWORD replace_file_keeping(const wchar_t* target, const wchar_t* replacement,
                           const wchar_t* backup) {
    if (!fails_now(replaces)) {
        return ::ReplaceFileW(target, replacement, backup, 0, nullptr, nullptr)
                   ? ERROR_SUCCESS
                   : ::GetLastError();
    }
    // Only this error changes the disk. If the move to the backup name fails, its own error is
    // returned in place of the injected one.
    if (replaces.error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 && !::MoveFileExW(target, backup, 0)) {
        return ::GetLastError();
    }
    return replaces.error;
}

DWORD move_file_to_free_name(const wchar_t* from, const wchar_t* to) {
    if (fails_now(moves)) {
        return moves.error;
    }
    return ::MoveFileExW(from, to, 0) ? ERROR_SUCCESS : ::GetLastError();
}
