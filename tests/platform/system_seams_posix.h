#pragma once
// Moments a hostile world picks, made exact: the test binaries that link
// system_seams_posix.cpp wrap, at link time, the last look before a rename,
// pwrite and close, so a test can change a file, send a signal, fail a
// write half way or fail a close at that very point. Each seam acts once,
// then passes calls through.
#include <csignal>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

// A swap for a link leaves a link of the same user; a stranger's link is
// owned by nobody (root only). Grown and shrunk are written in place, the
// inode kept; the others put something new under the name.
enum class Race {
    SwapForLink,
    ResaveByRename,
    Delete,
    SwapForStrangersLink,
    ReplaceByFolder,
    ReplaceByFifo,
    GrowInPlace,
    ShrinkInPlace,
};

// At the `call`-th look at a name (1: before the file is opened for
// writing; 2: after the new content is written, just before the rename),
// does `race` to `path` first. A swap links `path` to `link_target`.
void race_at_look(int call, Race race, const std::filesystem::path& path,
                  const std::filesystem::path& link_target);

// At the first look at any name in a whole run (the first file to be
// changed, before it is opened for writing), does `race` first: to that
// very file when `to_the_looked_file`, else to another of `candidates`
// (names in `folder`), which every file changing means is still ahead of
// its turn. raced_path() tells which one it was.
void race_at_first_look(Race race, bool to_the_looked_file, const std::filesystem::path& folder,
                        const std::vector<std::string>& candidates,
                        const std::filesystem::path& link_target);
std::filesystem::path raced_path();
// Whether the process held the raced file open just before the race: it
// had been opened ahead of its turn.
bool raced_file_was_open();
// Called just before that race (until disarmed).
void before_first_look_race(void (*hook)());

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
