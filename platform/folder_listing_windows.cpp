#include "platform/folder_listing.h"

#include <windows.h>

#include <string>
#include <unordered_map>

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens nothing for reading or writing: the handle only answers questions.
// Backup semantics let the same call open folders.
HANDLE open_for_questions(const char* path, DWORD access) {
    return ::CreateFileA(path, access, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

FileIdentity identity_of_path(const char* path) {
    HANDLE handle = open_for_questions(path, 0);
    if (handle == INVALID_HANDLE_VALUE) {
        return {};
    }
    BY_HANDLE_FILE_INFORMATION information;
    FileIdentity identity;
    if (::GetFileInformationByHandle(handle, &information)) {
        identity.device = information.dwVolumeSerialNumber;
        identity.inode =
            (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
        identity.known = true;
    }
    ::CloseHandle(handle);
    return identity;
}

// The file numbers of a folder's entries by name, read in bulk from the open
// folder: the listing itself carries none, and opening every file to ask
// would cost an open per file.
struct FolderNumbers {
    std::uint64_t volume = 0;
    std::unordered_map<std::string, std::uint64_t> by_name;
};

void add_numbers(const unsigned char* entry, FolderNumbers& numbers) {
    for (;;) {
        const auto* information = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(entry);
        const int wide_length = static_cast<int>(information->FileNameLength / sizeof(WCHAR));
        char name[MAX_PATH * 2];
        BOOL substituted = FALSE;
        const int length = ::WideCharToMultiByte(CP_ACP, 0, information->FileName, wide_length,
                                                 name, sizeof name, nullptr, &substituted);
        // A name the code page cannot spell is not matched to anything.
        if (length > 0 && !substituted) {
            numbers.by_name[std::string(name, static_cast<std::size_t>(length))] =
                static_cast<std::uint64_t>(information->FileId.QuadPart);
        }
        if (information->NextEntryOffset == 0) {
            return;
        }
        entry += information->NextEntryOffset;
    }
}

FolderNumbers folder_numbers(const char* folder) {
    FolderNumbers numbers;
    HANDLE handle = open_for_questions(folder, FILE_LIST_DIRECTORY);
    if (handle == INVALID_HANDLE_VALUE) {
        return numbers;
    }
    BY_HANDLE_FILE_INFORMATION information;
    if (::GetFileInformationByHandle(handle, &information)) {
        numbers.volume = information.dwVolumeSerialNumber;
        alignas(LONGLONG) static unsigned char buffer[64 * 1024];
        FILE_INFO_BY_HANDLE_CLASS request = FileIdBothDirectoryRestartInfo;
        while (::GetFileInformationByHandleEx(handle, request, buffer, sizeof buffer)) {
            add_numbers(buffer, numbers);
            request = FileIdBothDirectoryInfo;
        }
    }
    ::CloseHandle(handle);
    return numbers;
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

// A plain file's identity comes from the folder's numbers. A link's number
// there is the link's own, and a folder can be a mount point or junction
// whatever its attributes say, so those are opened and asked where they lead.
FileIdentity identity_of_entry(const std::string& folder, const ListingRecord& record,
                               DWORD attributes, const FolderNumbers& numbers) {
    if (record.kind == EntryKind::Folder || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        if (record.name == "." || record.name == "..") {
            return {};
        }
        return identity_of_path((folder + record.name).c_str());
    }
    const auto found = numbers.by_name.find(record.name);
    if (found == numbers.by_name.end()) {
        return {};
    }
    return {numbers.volume, found->second, true};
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
    const FolderNumbers numbers = folder_numbers(folder);
    do {
        ListingRecord record;
        record.name = found.cFileName;
        record.kind = kind_of(found.dwFileAttributes);
        record.size = (std::uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow;
        record.size_known = record.kind == EntryKind::File;
        record.identity = identity_of_entry(folder_path, record, found.dwFileAttributes, numbers);
        entries.push_back(std::move(record));
    } while (::FindNextFileA(listing, &found));
    ::FindClose(listing);
    return true;
}

FileIdentity folder_identity(const char* folder) { return identity_of_path(folder); }
