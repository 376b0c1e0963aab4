#pragma once
// The batch run: the form's values checked, the folder tree walked, every file
// whose name passes the mask rewritten, and the counts worded as a report.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/rewrite.h"

// The six values of the form, as the window reads them from its controls.
struct FormValues {
    const char* path_text;        // whole text: more than 259 bytes is refused
    const char* mask_text;        // whole text: more than 259 bytes is refused
    const char* search_text;
    std::size_t search_length;    // full length: 65,536 or more is refused
    const char* replace_text;
    std::size_t replace_length;
    bool replace_selected;
    bool insert_before_selected;
    bool case_sensitive;
};

struct RunOutcome {
    bool is_error;                // true: shown with a warning icon
    std::string text;             // the error text or the report
};

// The caption the outcome is shown under: "Error!" or "OPERATION COMPLETED".
const char* outcome_caption(const RunOutcome& outcome);

// Checks the form in a fixed order; on the first failure returns its error
// text and changes nothing. Otherwise captures run_settings, zeroes
// run_statistics, walks the folder and returns the report.
RunOutcome start_run(const FormValues& form);

// Releases the current run's pattern blocks (at exit).
void release_run_settings();

// 1 when the file name passes the mask by the tool's own wildcard rules, else 0.
std::uint8_t match_mask(const char* file_name, const char* mask);

// Rewrites every file below `folder` (ending with the separator) whose name
// passes `mask`, depth first, skipping folders whose names begin with '.'.
// Each folder and each file is taken at most once per call, by the identity
// of what was opened, whatever links lead to it; a link is followed only when
// its owner is the user or the owner of its target. A temporary file of the
// program's own is never taken.
// Each file taken is counted by count_file (engine/rewrite.h), the one place
// a matched file is counted; one that cannot be opened, or whose path does
// not fit, counts there as failed. The walk's own three bumps of io_errors
// count folders: a sub-folder that cannot be opened (a refused link to one,
// or one whose path does not fit, included), one that cannot be listed, and
// a folder whose rest is lost because it cannot be opened again after a deep
// sub-folder gave up its descriptor. A `folder` that cannot be listed counts
// nothing.
// Every file's count is in run_statistics, and every changed file durable,
// when it returns.
void walk_folder(const char* folder, const char* mask);

// Called from the walk at most every 100 ms while it works, so that the
// window can show the desktop it is alive; null calls nothing (bench/run_batch
// leaves it so). The walk stays synchronous: the call must take no input and
// never start a run of its own.
extern void (*while_walking)();

// The walk's side of while_walking: counts entries and, every few of them,
// looks at the monotonic clock to see whether the call is due.
void walked_one_entry();

// "Files by mask:N\nFiles changed:N\nErors I/O:N"
std::string build_report(const RunStatistics& statistics);
std::string format_count(std::uint64_t value);
