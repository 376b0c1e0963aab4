#include "platform/linux/name_check_linux.h"

#include <fcntl.h>

#include "platform/linux/stat_linux.h"

extern "C" bool name_is_as_opened(int folder, const char* name, const FileStamp* stamp) {
    struct stat info;
    return ::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && matches(info, *stamp);
}
