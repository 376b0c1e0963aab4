#include "platform/folder_listing.h"

#include <windows.h>

#include <string>

#include "platform/windows/file_identity_windows.h"
#include "platform/windows/wide_paths_windows.h"

namespace {

EntryKind kind_of(DWORD attributes) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        return EntryKind::Folder;
    }
    if (attributes & FILE_ATTRIBUTE_DEVICE) {
        return EntryKind::Other;
    }
    return EntryKind::File;
}

bool is_dot_or_dot_dot(const wchar_t* name) {
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

// Held open while the walk is inside, its identity taken from the open
// handle (a mount point or junction leads elsewhere whatever its name says).
// `shown` is the path in the ANSI code page, `wide` the "\\?\" path that
// opens it, of any length and through names the code page cannot hold.
bool open_folder_path(std::string shown, const std::wstring& wide, OpenFolder& folder) {
    HANDLE handle = ::CreateFileW(wide.c_str(), FILE_LIST_DIRECTORY, kShareAll, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION information;
    if (!::GetFileInformationByHandle(handle, &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        ::CloseHandle(handle);
        return false;
    }
    folder.handle = reinterpret_cast<std::intptr_t>(handle);
    folder.path = std::move(shown);
    folder.identity = stamp_of(information).identity;
    folder.system_path = packed_wide(wide);
    return true;
}

}  // namespace

bool open_chosen_folder(const char* path, OpenFolder& folder) {
    std::wstring wide = long_path(path);
    if (!wide.empty() && wide.back() != L'\\') {
        wide += L'\\';
    }
    return open_folder_path(path, wide, folder);
}

bool open_sub_folder(const OpenFolder& parent, const char* name, OpenFolder& folder) {
    return open_folder_path(parent.path + shown_name(name) + '\\',
                            wide_folder_path(parent) + wide_name(name) + L'\\', folder);
}

void close_folder(OpenFolder& folder) {
    if (folder.handle >= 0) {
        ::CloseHandle(reinterpret_cast<HANDLE>(folder.handle));
    }
    folder.handle = -1;
}

// Listed by the wide calls, so that a name the ANSI code page cannot hold is
// found and opened; each entry's name is shown as FindFirstFileA shows it,
// which is what the mask has always been compared with.
bool list_folder(const OpenFolder& folder, std::vector<ListingRecord>& entries) {
    entries.clear();
    WIN32_FIND_DATAW found;
    HANDLE listing = ::FindFirstFileW((wide_folder_path(folder) + L"*").c_str(), &found);
    if (listing == INVALID_HANDLE_VALUE) {
        return false;
    }
    do {
        if (!is_dot_or_dot_dot(found.cFileName)) {
            entries.emplace_back(ansi_from_wide(found.cFileName), kind_of(found.dwFileAttributes),
                                 system_name_of(found.cFileName));
        }
    } while (::FindNextFileW(listing, &found));
    ::FindClose(listing);
    return true;
}
