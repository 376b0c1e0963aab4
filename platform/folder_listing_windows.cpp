#include "platform/folder_listing.h"

#include <windows.h>

#include <string>

namespace {

FileIdentity identity_of_handle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION information;
    if (!::GetFileInformationByHandle(handle, &information)) {
        return {};
    }
    FileIdentity identity;
    identity.device = information.dwVolumeSerialNumber;
    identity.inode = (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
    identity.known = true;
    return identity;
}

// Opens nothing for reading or writing: the handle only answers questions.
// Backup semantics let the same call open folders.
FileIdentity identity_of_path(const char* path) {
    HANDLE handle = ::CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return {};
    }
    FileIdentity identity = identity_of_handle(handle);
    ::CloseHandle(handle);
    return identity;
}

EntryKind kind_of(DWORD attributes) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        return EntryKind::Folder;
    }
    if (attributes & FILE_ATTRIBUTE_DEVICE) {
        return EntryKind::Other;
    }
    return EntryKind::File;
}

ListingRecord record_of(const std::string& folder, const WIN32_FIND_DATAA& found) {
    ListingRecord record;
    record.name = found.cFileName;
    record.kind = kind_of(found.dwFileAttributes);
    record.size = (std::uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow;
    record.size_known = record.kind == EntryKind::File;
    // The listing carries no file number. Asking for it costs an open per
    // entry, so it is asked only of links, the one kind of entry that can
    // lead to a file or folder met elsewhere; a plain entry stays unknown and
    // the reader learns its identity when it opens the file.
    if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        record.identity = identity_of_path((folder + record.name).c_str());
    }
    return record;
}

}  // namespace

bool list_folder(const char* folder, std::vector<ListingRecord>& entries) {
    entries.clear();
    const std::string folder_path = folder;
    WIN32_FIND_DATAA found;
    HANDLE listing = ::FindFirstFileA((folder_path + "*.*").c_str(), &found);
    if (listing == INVALID_HANDLE_VALUE) {
        return false;
    }
    do {
        entries.push_back(record_of(folder_path, found));
    } while (::FindNextFileA(listing, &found));
    ::FindClose(listing);
    return true;
}

FileIdentity folder_identity(const char* folder) { return identity_of_path(folder); }
