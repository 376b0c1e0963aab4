/*
 * Holds the one run's shared settings and counters, zeroed at start.
 */
#include "engine/rewrite.h"

// Until filled, `mode` is 0, which no EditMode names.
RunSettings run_settings{};
RunStatistics run_statistics{};
