#pragma once
// For tests of the Windows build: linked in place of the platform's
// replace_file_keeping and move_file_to_free_name, it makes the next calls
// fail with the errors a virus scanner or an indexer holding a file causes,
// leaving the files as the system leaves them, so that a test can show what
// the replacement makes of each.
#include <windows.h>

// The next `times` replacements fail with `error`. For
// ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 the original is first moved to the
// backup name, as the system does; for the others both keep their names.
void fail_replaces(DWORD error, int times);

// The next `times` moves fail with `error`, nothing moved.
void fail_moves(DWORD error, int times);

void stop_failing_replaces();
