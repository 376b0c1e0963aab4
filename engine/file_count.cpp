/*
 * Counts every outcome in files_by_mask, and changed or failed ones once more separately.
 */
#include "engine/rewrite.h"

void count_file(FileOutcome outcome) {
    ++run_statistics.files_by_mask;
    if (outcome == FileOutcome::Changed) {
        ++run_statistics.files_changed;
    } else if (outcome == FileOutcome::Failed) {
        ++run_statistics.io_errors;
    }
}
