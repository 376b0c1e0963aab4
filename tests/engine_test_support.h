#pragma once
// The run's settings as a press sets them, and one file rewritten as the
// walker would, for the tests of every system that drive rewrite_file.
#include <cstdint>
#include <string>

#include "engine/rewrite.h"
#include "tests/test_files.h"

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

// Opens `name` in `folder` (ending with the separator) and rewrites it as the
// folder walker would, its replacement settled and counted before it
// returns; a file that cannot be opened is counted as the walker counts it.
inline FileIdentity rewrite_named(const std::string& folder, const std::string& name) {
    OpenFolder opened;
    OpenedFile file;
    FileIdentity identity;
    if (open_chosen_folder(folder.c_str(), opened) && open_file(opened, name.c_str(), file)) {
        identity = rewrite_file(file);
        settle_rewritten_files();
    } else {
        count_file(FileOutcome::Failed);
    }
    close_folder(opened);
    return identity;
}

inline FileIdentity rewrite_named(const TempFolder& folder, const std::string& name) {
    return rewrite_named(folder.folder(), name);
}
