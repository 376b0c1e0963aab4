#include "recording_rewriter.h"

#include <algorithm>

#include "batch/run.h"

RunSettings run_settings{};
RunStatistics run_statistics{};
std::vector<HandedOver> handed_over;

FileIdentity rewrite_file(const char* folder, const char* file_name, const ListingRecord& record) {
    ++run_statistics.files_by_mask;
    handed_over.push_back({std::string(folder) + file_name, record.kind});
    return record.identity;
}

void start_recording() {
    handed_over.clear();
    run_statistics = RunStatistics{};
}

std::vector<std::string> handed_over_below(const std::string& folder) {
    std::vector<std::string> paths;
    for (const HandedOver& file : handed_over) {
        paths.push_back(file.path.compare(0, folder.size(), folder) == 0
                            ? file.path.substr(folder.size())
                            : "(outside) " + file.path);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::vector<std::string> walked_below(const std::string& folder, const char* mask) {
    start_recording();
    walk_folder(folder.c_str(), mask);
    return handed_over_below(folder);
}
