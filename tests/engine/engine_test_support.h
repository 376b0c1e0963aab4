#pragma once
// Temporary folders, whole-file helpers and run settings for the engine tests,
// in standard C++ only so that they build for every system.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "engine/rewrite.h"

// A fresh folder under the system's temporary folder, removed with all it
// holds when the test ends.
class TempFolder {
public:
    TempFolder() {
        std::random_device seed;
        const auto base = std::filesystem::temp_directory_path();
        for (;;) {
            path_ = base / ("tessaline-engine-" + std::to_string(seed()));
            if (std::filesystem::create_directory(path_)) {
                break;
            }
        }
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // As rewrite_file takes it: ending with the separator.
    std::string folder() const { return path_.string() + kPathSeparator; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Points run_settings at copies of the patterns, kept until the next call,
// and zeroes run_statistics, as the run controller does at a press.
inline void start_test_run(const std::string& search, const std::string& replace, EditMode mode,
                           bool case_sensitive) {
    static std::string search_held;
    static std::string replace_held;
    search_held = search;
    replace_held = replace;
    run_settings.search = search_held.data();
    run_settings.search_length = static_cast<std::uint16_t>(search_held.size());
    run_settings.replace = replace_held.data();
    run_settings.replace_length = static_cast<std::uint16_t>(replace_held.size());
    run_settings.mode = mode;
    run_settings.case_sensitive = case_sensitive ? 1 : 0;
    run_statistics = RunStatistics{};
}

// Opens `name` in `folder` and rewrites it as the folder walker would; a file
// that cannot be opened is counted as the walker counts it.
inline FileIdentity rewrite_named(const TempFolder& folder, const std::string& name) {
    OpenFolder opened;
    OpenedFile file;
    FileIdentity identity;
    if (open_chosen_folder(folder.folder().c_str(), opened) &&
        open_file(opened, name.c_str(), file)) {
        identity = rewrite_file(file);
    } else {
        count_file(FileOutcome::Failed);
    }
    close_folder(opened);
    return identity;
}
