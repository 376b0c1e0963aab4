#include "platform/linux/name_check_linux.h"

#include <fcntl.h>

#include "platform/linux/stat_linux.h"

// Only what the stamp holds is asked: behind latency a full stat would
// fetch the access time that every read makes stale, one round trip more.
extern "C" bool name_is_as_opened(int folder, const char* name, const FileStamp* stamp) {
    struct statx info;
    return ::statx(folder, name, AT_SYMLINK_NOFOLLOW, kStampMask, &info) == 0 &&
           matches(info, *stamp);
}
