#pragma once
// A file system that refuses unnamed temporaries, as overlay does on older
// kernels, so that the named temporary a replacement falls back to can be
// watched: the test binary that links temporary_fallback_seams_posix.cpp
// wraps openat and pwrite at link time. The program itself has no seam.
#include <sys/types.h>

#include <cstddef>
#include <string>

// Every O_TMPFILE open fails with `error` (EOPNOTSUPP or EISDIR).
void refuse_unnamed_temporaries(int error);

// The first pwrite longer than `bytes` writes only `bytes`; the call after
// it fails as a full disk does.
void fail_write_after(std::size_t bytes);

// The first pwrite longer than `bytes` writes `bytes`, then sends `signal` to
// the process.
void interrupt_write_after(std::size_t bytes, int signal);

struct CreatedFile {
    std::string name;  // empty: no file was created by name
    mode_t mode = 0;   // its permission bits the moment it was created
};

// The last file an O_CREAT open made.
CreatedFile last_created_file();

void disarm_fallback_seams();
