#include "temporary_folder_windows.h"

#include <cstdio>

namespace {

void remove_tree(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE listing = ::FindFirstFileA((folder + "*.*").c_str(), &found);
    if (listing != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            if (name == "." || name == "..") {
                continue;
            }
            const std::string path = folder + name;
            ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                remove_tree(path + "\\");
            } else {
                ::DeleteFileA(path.c_str());
            }
        } while (::FindNextFileA(listing, &found));
        ::FindClose(listing);
    }
    ::RemoveDirectoryA(folder.c_str());
}

}  // namespace

TemporaryFolder::TemporaryFolder() {
    char base[MAX_PATH];
    ::GetTempPathA(MAX_PATH, base);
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

TemporaryFolder::~TemporaryFolder() { remove_tree(path_); }
