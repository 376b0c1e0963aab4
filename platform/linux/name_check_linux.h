#pragma once
// The last look before a file's name is given to its new content.
#include "platform/file_access.h"

// True when `name` in `folder` is still the very file that was opened, as it
// was then: same device and inode, size, modification and change times.
// Plain C linkage and a source of its own, so that a test can wrap it at link
// time and change the file at exactly this moment.
extern "C" bool name_is_as_opened(int folder, const char* name, const FileStamp* stamp);
