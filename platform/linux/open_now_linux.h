#pragma once
// Opening a file at once, whatever the walk expects next: what open_file
// does for a file that was not opened ahead.
#include <fcntl.h>

#include "platform/file_access.h"

// Without blocking, so that a FIFO in the file's place cannot hang the run,
// and never through a link: links are followed by the owner rule only.
// Searching a file is not a use of it: no access time is recorded (as
// Windows no longer does by default), which on a journaled disk would make
// every file read a metadata write as well. Only the file's owner may ask
// for that (O_NOATIME); anyone else reads the usual way.
constexpr int kReadingFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW;

bool open_file_now(const OpenFolder& folder, const char* name, OpenedFile& file);

// openat with O_NOATIME where this user owns what `name` leads to, the
// usual way where only the owner may ask for it: for files and folders.
int open_recording_no_access_time(int folder, const char* name, int flags);
