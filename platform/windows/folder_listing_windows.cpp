#include "platform/folder_listing.h"

#include <windows.h>

#include <string>

#include "platform/windows/file_identity_windows.h"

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

bool is_dot_or_dot_dot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Held open while the walk is inside, its identity taken from the open
// handle (a mount point or junction leads elsewhere whatever its name says).
bool open_folder_path(std::string path, OpenFolder& folder) {
    HANDLE handle = ::CreateFileA(path.c_str(), FILE_LIST_DIRECTORY, kShareAll, nullptr,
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
    folder.path = std::move(path);
    folder.identity = stamp_of(information).identity;
    return true;
}

}  // namespace

bool open_chosen_folder(const char* path, OpenFolder& folder) {
    return open_folder_path(path, folder);
}

bool open_sub_folder(const OpenFolder& parent, const char* name, OpenFolder& folder) {
    return open_folder_path(parent.path + name + '\\', folder);
}

void close_folder(OpenFolder& folder) {
    if (folder.handle >= 0) {
        ::CloseHandle(reinterpret_cast<HANDLE>(folder.handle));
    }
    folder.handle = -1;
}

bool list_folder(const OpenFolder& folder, std::vector<ListingRecord>& entries) {
    entries.clear();
    WIN32_FIND_DATAA found;
    HANDLE listing = ::FindFirstFileA((folder.path + "*.*").c_str(), &found);
    if (listing == INVALID_HANDLE_VALUE) {
        return false;
    }
    do {
        if (!is_dot_or_dot_dot(found.cFileName)) {
            entries.push_back({found.cFileName, kind_of(found.dwFileAttributes)});
        }
    } while (::FindNextFileA(listing, &found));
    ::FindClose(listing);
    return true;
}
