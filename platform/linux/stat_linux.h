#pragma once
// What the Linux sources take from a struct stat.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "platform/file_access.h"

inline FileIdentity identity_of(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
            true};
}

inline std::int64_t nanoseconds_of(const struct timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

inline FileStamp stamp_of(const struct stat& info) {
    return {identity_of(info), static_cast<std::uint64_t>(info.st_size),
            nanoseconds_of(info.st_mtim), nanoseconds_of(info.st_ctim)};
}

// The same from a look on the ring (statx), whose device is in two halves.
inline std::int64_t nanoseconds_of(const struct statx_timestamp& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

inline FileIdentity identity_of(const struct statx& info) {
    const dev_t device = makedev(info.stx_dev_major, info.stx_dev_minor);
    return {static_cast<std::uint64_t>(device), info.stx_ino, true};
}

inline FileStamp stamp_of(const struct statx& info) {
    return {identity_of(info), info.stx_size, nanoseconds_of(info.stx_mtime),
            nanoseconds_of(info.stx_ctime)};
}

// What a stamp needs of a statx: asking no more (no access time, which a
// user-space file system forgets at every read) lets a file system behind
// latency answer from what it knows.
constexpr unsigned kStampMask = STATX_TYPE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME;

// The opened descriptor `fd` looked at for `mask`.
inline bool look_at(int fd, unsigned mask, struct statx& info) {
    return ::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, mask, &info) == 0;
}

inline bool matches(const struct statx& info, const FileStamp& stamp) {
    const FileStamp now = stamp_of(info);
    return same_file(now.identity, stamp.identity) && now.size == stamp.size &&
           now.modified == stamp.modified && now.changed == stamp.changed;
}

inline bool matches(const struct stat& info, const FileStamp& stamp) {
    const FileStamp now = stamp_of(info);
    return same_file(now.identity, stamp.identity) && now.size == stamp.size &&
           now.modified == stamp.modified && now.changed == stamp.changed;
}
