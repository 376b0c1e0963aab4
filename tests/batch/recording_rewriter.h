#pragma once
// Stands in for the engine in walker tests: every file the walker hands over
// is recorded, closed and counted as unchanged, and nothing is read or
// written.
#include <string>
#include <vector>

#include "engine/rewrite.h"

// Each file's path as the walk reached it: folder path + listed name.
extern std::vector<std::string> handed_over;

// Starts a recording: nothing handed over yet, all counters 0.
void start_recording();

// The handed-over paths relative to `folder`, sorted.
std::vector<std::string> handed_over_below(const std::string& folder);

// Walks `folder` with `mask` and gives the paths handed over, as above.
std::vector<std::string> walked_below(const std::string& folder, const char* mask);
