#pragma once
// Whole files by the wide calls, for tests of the Windows build that make
// paths longer than MAX_PATH or names outside the ANSI code page, which
// std::filesystem and the ANSI calls do not reach. Paths are "\\?\" paths.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

// ANSI code page bytes as UTF-16 (one byte, one character in code page 1252).
inline std::wstring wide_of(const std::string& ansi) {
    std::wstring wide(ansi.size(), L'\0');
    const int length = ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()),
                                             wide.data(), static_cast<int>(wide.size()));
    wide.resize(static_cast<std::size_t>(length));
    return wide;
}

inline bool write_wide_file(const std::wstring& path, const std::string& bytes) {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    const bool done = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                                  nullptr) &&
                      written == bytes.size();
    ::CloseHandle(file);
    return done;
}

// The whole content, or "<missing>" when the file cannot be opened.
inline std::string read_wide_file(const std::wstring& path) {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return "<missing>";
    }
    std::string bytes;
    char block[4096];
    DWORD got = 0;
    while (::ReadFile(file, block, sizeof block, &got, nullptr) && got > 0) {
        bytes.append(block, got);
    }
    ::CloseHandle(file);
    return bytes;
}

// Sorted names in a folder (ending with a backslash): shows that no
// temporary or backup was left behind.
inline std::vector<std::wstring> wide_names_in(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE listing = ::FindFirstFileW((folder + L"*").c_str(), &found);
    if (listing == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") {
            names.push_back(name);
        }
    } while (::FindNextFileW(listing, &found));
    ::FindClose(listing);
    std::sort(names.begin(), names.end());
    return names;
}
