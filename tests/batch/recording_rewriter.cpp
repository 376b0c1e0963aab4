/*
 * Supplies the engine's entry points and the two run globals itself, so the walker links without
 * the real rewriter. Walks append to one shared list, which has to be cleared before each new
 * recording.
 */
#include "recording_rewriter.h"

#include <algorithm>

#include "batch/run.h"

RunSettings run_settings{};
RunStatistics run_statistics{};
std::vector<std::string> handed_over;

FileIdentity rewrite_file(OpenedFile& file) {
    handed_over.push_back(file.path);
    // Copied out before the close, because it is returned after close_file has had the file.
    const FileIdentity identity = file.as_opened.identity;
    close_file(file);
    count_file(FileOutcome::Unchanged);
    return identity;
}

void settle_rewritten_files() {}

void start_recording() {
    handed_over.clear();
    run_statistics = RunStatistics{};
}

std::vector<std::string> handed_over_below(const std::string& folder) {
    std::vector<std::string> paths;
    for (const std::string& path : handed_over) {
        // A path outside the folder is marked rather than dropped, so a comparison shows it.
        paths.push_back(path.compare(0, folder.size(), folder) == 0
                            ? path.substr(folder.size())
                            : "(outside) " + path);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::vector<std::string> walked_below(const std::string& folder, const char* mask) {
    start_recording();
    walk_folder(folder.c_str(), mask);
    return handed_over_below(folder);
}
