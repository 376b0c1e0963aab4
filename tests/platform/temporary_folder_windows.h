#pragma once
// A fresh folder under the system's temporary folder for one test, removed
// with everything in it afterwards.
#include <windows.h>

#include <string>
#include <vector>

class TemporaryFolder {
public:
    TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    ~TemporaryFolder();

    // The folder's path ending with a backslash.
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

void write_file(const std::string& path, const std::string& content);
// The whole content, or "<missing>" when the file cannot be opened.
std::string read_file(const std::string& path);
// The sorted names in `folder` (ending with a backslash), without '.' and '..'.
std::vector<std::string> names_in(const std::string& folder);
