#pragma once
// A folder of the test's own with the files a test puts in it, named by
// their paths below it; removed with everything in it afterwards.
#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/paths.h"
#include "tests/test_files.h"

namespace fs = std::filesystem;

// "a/b.txt" with the system's separator.
inline std::string native(std::string relative) {
    std::replace(relative.begin(), relative.end(), '/', kPathSeparator);
    return relative;
}

struct TempTree {
    TempFolder made;
    fs::path root = made.path();

    // The root as the walker takes it: ending with the separator.
    std::string folder() const { return made.folder(); }

    fs::path at(const std::string& relative) const { return root / fs::path(native(relative)); }

    void folder_at(const std::string& relative) const { fs::create_directories(at(relative)); }

    void write(const std::string& relative, const std::string& bytes) const {
        write_file(at(relative), bytes);
    }

    std::string read(const std::string& relative) const { return read_file(at(relative)); }
};
