#pragma once
// A fresh folder under the system's temporary folder for one test, removed
// with everything in it afterwards by Windows' own wide calls, which first clear
// the read-only attribute a test may have left (std::filesystem cannot
// delete such a file there).
#include <windows.h>

#include <string>

class TemporaryFolder {
public:
    TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    ~TemporaryFolder();

    // The folder's path ending with a backslash.
    const std::string& path() const { return path_; }
    // The same as the wide calls take it at any length: "\\?\" and UTF-16.
    std::wstring wide_path() const;

private:
    std::string path_;
};
