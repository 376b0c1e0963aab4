#include "platform/windows/replace_windows.h"

#include <windows.h>

#include "platform/windows/replace_calls_windows.h"
#include "platform/temporary_name.h"
#include "platform/windows/wide_paths_windows.h"

namespace {

// Failures that another program's brief hold on the file or its folder
// causes. With a backup name, 1175 and 1176 leave both files under their
// names; 1177 leaves the original under the backup name, from which it is
// moved back before the next try.
bool passes_soon(DWORD error) {
    switch (error) {
        case ERROR_UNABLE_TO_REMOVE_REPLACED:
        case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
        case ERROR_UNABLE_TO_MOVE_REPLACEMENT_2:
        case ERROR_SHARING_VIOLATION:
        case ERROR_ACCESS_DENIED:
            return true;
        default:
            return false;
    }
}

void wait_before_next_try() { ::Sleep(kReplaceRetryDelayMs); }

template <typename Call>
bool retrying(Call call) {
    for (int attempt = 1;; ++attempt) {
        if (call()) {
            return true;
        }
        if (attempt == kReplaceAttempts) {
            return false;
        }
        wait_before_next_try();
    }
}

bool exists(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool moved(const std::wstring& from, const std::wstring& to) {
    return retrying(
        [&] { return move_file_to_free_name(from.c_str(), to.c_str()) == ERROR_SUCCESS; });
}

bool removed(const std::wstring& path) {
    return retrying([&] {
        return ::DeleteFileW(path.c_str()) != 0 || ::GetLastError() == ERROR_FILE_NOT_FOUND;
    });
}

// After a failed replacement: the original is moved back to its name wherever
// the system left it under the backup name.
bool original_under_its_name(const std::wstring& target, const std::wstring& backup) {
    return !exists(backup) || moved(backup, target);
}

// The original sits under the backup name and cannot be moved back: the new
// content takes the name instead, or else a copy of the old content does.
Replaced settle_stranded(const std::wstring& target, const std::wstring& temporary,
                         const std::wstring& backup) {
    if (moved(temporary, target)) {
        removed(backup);
        return Replaced::Done;
    }
    if (::CopyFileW(backup.c_str(), target.c_str(), TRUE)) {
        removed(backup);
        removed(temporary);
    }
    return Replaced::Failed;
}

}  // namespace

Replaced put_in_place(const std::wstring& target, const std::wstring& temporary) {
    const std::wstring backup = wide_folder_of(target) + wide_from_ansi(new_temporary_name());
    DWORD error = ERROR_SUCCESS;
    for (int attempt = 1;; ++attempt) {
        error = replace_file_keeping(target.c_str(), temporary.c_str(), backup.c_str());
        if (error == ERROR_SUCCESS) {
            removed(backup);
            return Replaced::Done;
        }
        if (!original_under_its_name(target, backup)) {
            return settle_stranded(target, temporary, backup);
        }
        if (!passes_soon(error) || attempt == kReplaceAttempts) {
            break;
        }
        wait_before_next_try();
    }
    removed(temporary);
    return passes_soon(error) ? Replaced::Failed : Replaced::CannotReplace;
}
