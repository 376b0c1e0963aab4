/*
 * Creates a folder for one test on construction and empties and removes it on destruction. The
 * constructor leaves in path_ an ANSI path ending with a backslash. The destructor hands its wide
 * form to remove_tree, which joins names straight onto that backslash.
 */
#include "temporary_folder_windows.h"

#include <cstdio>

#include "wide_files_windows.h"

namespace {

// By the wide calls and "\\?\" paths, so that the long paths and the names
// outside the ANSI code page that tests make are removed as well.
void remove_tree(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    HANDLE listing = ::FindFirstFileW((folder + L"*").c_str(), &found);
    if (listing != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            // In a do-while, continue still evaluates FindNextFileW, so the listing moves on.
            if (name == L"." || name == L"..") {
                continue;
            }
            const std::wstring path = folder + name;
            ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            // Tests the attributes the listing returned, which the reset just above does not
            // alter.
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                // Depth first, because RemoveDirectoryW removes only an empty folder.
                remove_tree(path + L"\\");
            } else {
                ::DeleteFileW(path.c_str());
            }
        } while (::FindNextFileW(listing, &found));
        ::FindClose(listing);
    }
    ::RemoveDirectoryW(folder.c_str());
}

}  // namespace

TemporaryFolder::TemporaryFolder() {
    char base[MAX_PATH];
    ::GetTempPathA(MAX_PATH, base);
    // Shared by all objects in the process: in process 0x1a2c the first try ends in 1a2c-1, the
    // next in 1a2c-2, so a name already taken is passed over.
    static unsigned counter = 0;
    for (;;) {
        char name[64];
        std::snprintf(name, sizeof name, "tessaline-test-%lx-%x\\",
                      static_cast<unsigned long>(::GetCurrentProcessId()), ++counter);
        path_ = std::string(base) + name;
        if (::CreateDirectoryA(path_.c_str(), nullptr)) {
            return;
        }
    }
}

TemporaryFolder::~TemporaryFolder() { remove_tree(wide_path()); }

std::wstring TemporaryFolder::wide_path() const { return L"\\\\?\\" + wide_of(path_); }
