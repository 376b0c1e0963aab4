/*
 * Turns a run's counters into decimal text from the highest place down, joins them as the labelled
 * report, and picks the caption.
 */
#include "batch/run.h"

std::string format_count(std::uint64_t value) {
    std::string digits;
    std::uint64_t power = 10000000000000000000ULL;  // 10^19, the largest that fits
    bool started = false;
    for (;;) {
        const auto digit = static_cast<char>('0' + value / power);
        value %= power;
        started = started || digit != '0';
        // Leading zeros are skipped but the units place is written regardless, so 0 gives "0" and
        // 105 gives "105".
        if (started || power == 1) {
            digits.push_back(digit);
        }
        if (power == 1) {
            return digits;
        }
        power /= 10;
    }
}

std::string build_report(const RunStatistics& statistics) {
    // Line breaks stand only between counts, so the text ends in a digit.
    return "Files by mask:" + format_count(statistics.files_by_mask) +
           "\nFiles changed:" + format_count(statistics.files_changed) +
           "\nErors I/O:" + format_count(statistics.io_errors);
}

const char* outcome_caption(const RunOutcome& outcome) {
    return outcome.is_error ? "Error!" : "OPERATION COMPLETED";
}
