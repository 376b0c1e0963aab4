#pragma once
// A folder of the test's own under the system's temporary folder, with the
// files a test puts in it; removed with everything in it afterwards.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "platform/paths.h"

namespace fs = std::filesystem;

// "a/b.txt" with the system's separator.
inline std::string native(std::string relative) {
    std::replace(relative.begin(), relative.end(), '/', kPathSeparator);
    return relative;
}

struct TempTree {
    fs::path root;

    TempTree() {
        static unsigned counter = 0;
        const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
        do {
            root = fs::temp_directory_path() /
                   ("tessaline-batch-" + std::to_string(ticks) + "-" + std::to_string(++counter));
        } while (!fs::create_directory(root));
    }
    ~TempTree() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    // The root as the walker takes it: ending with the separator.
    std::string folder() const { return root.string() + kPathSeparator; }

    fs::path at(const std::string& relative) const { return root / fs::path(native(relative)); }

    void folder_at(const std::string& relative) const { fs::create_directories(at(relative)); }

    void write(const std::string& relative, const std::string& bytes) const {
        fs::create_directories(at(relative).parent_path());
        std::ofstream(at(relative), std::ios::binary) << bytes;
    }

    std::string read(const std::string& relative) const {
        std::ifstream file(at(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
};
