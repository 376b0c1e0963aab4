#pragma once
// Moments a hostile world picks, made exact: the test binaries that link
// system_seams_posix.cpp wrap, at link time, the last look before a rename,
// pwrite and close, so a test can change a file, send a signal, fail a
// write half way or fail a close at that very point. Each seam acts once,
// then passes calls through.
#include <csignal>
#include <cstddef>
#include <filesystem>

enum class Race { SwapForLink, ResaveByRename, Delete };

// At the `call`-th look at a name (1: before the file is opened for
// writing; 2: after the new content is written, just before the rename),
// does `race` to `path` first. A swap links `path` to `link_target`.
void race_at_look(int call, Race race, const std::filesystem::path& path,
                  const std::filesystem::path& link_target);

// Once `bytes` have been written by one pwrite call, sends `signal` to the
// process and lets the write go on.
void signal_during_write(std::size_t bytes, int signal);

// The next close of a descriptor open for writing fails as a network file system
// reports a write that failed late.
void fail_next_write_only_close();

// The next write goes half way, and the call that would write the rest
// fails with `error` (EIO, ENOSPC).
void fail_write_half_way(int error);

void disarm_seams();
