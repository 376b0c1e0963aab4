#pragma once
// What open_file asks of the read-ahead: whether the walk named this file
// next, and then the file at its turn.
#include "platform/file_access.h"

// True when `name` in `folder` is the next file the walk named to
// expect_files.
bool is_expected_next(const OpenFolder& folder, const char* name);

// Hands over the expected next file as it was opened ahead, unless its name
// no longer leads to it as opened then: such a file, or one that was not
// opened ahead, is opened now. More files are opened ahead first.
bool open_at_its_turn(const OpenFolder& folder, const char* name, OpenedFile& file);

// The ring's use as set_ring_use chose it, for the write path to follow.
RingUse chosen_ring_use();
