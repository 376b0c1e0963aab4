#pragma once
// Opening a file at once, whatever the walk expects next: what open_file
// does for a file that was not opened ahead.
#include "platform/file_access.h"

bool open_file_now(const OpenFolder& folder, const char* name, OpenedFile& file);
