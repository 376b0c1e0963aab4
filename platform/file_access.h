#pragma once
// The operating system as engine and batch see it, one header per seam, one
// source per system for each (platform/linux/, platform/windows/):
//   platform/file_access.h     files opened, read ahead, read whole, replaced
//   platform/folder_listing.h  folders opened once, their entries listed
//   platform/descriptor_budget.h  how many descriptors a walk keeps open
//   platform/fold_character.h  where a character ends and what it folds to
//   platform/path_exists.h     whether a path names anything
//   platform/paths.h           the longest path and the separator
//   platform/read_block.h      the read loop both systems share
//   platform/temporary_name.h  the temporaries' names, made and recognised
//
// Here: opening a file, reading it whole and replacing its content without
// risking it, as three steps: a file can be opened well before it is read.
#include <cstdint>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/folder_listing.h"

// What the file was when it was opened; a later look that finds anything
// else means another program has changed, replaced or removed it since.
struct FileStamp {
    FileIdentity identity;
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // nanoseconds
    std::int64_t changed = 0;   // nanoseconds; 0 where the system keeps none
};

struct OpenedFile {
    std::intptr_t handle = -1;  // open for reading
    std::intptr_t folder = -1;  // the folder that really holds it (a link's target's)
    bool owns_folder = false;
    std::string name;           // its name in `folder`, or its full path where
                                // names are not opened relative to folders
                                // (Windows: the "\\?\" path, packed as
                                // platform/windows/wide_paths_windows.h says)
    std::string path;           // as the walk reached it: folder path + listed name
    FileStamp as_opened;
};

// Opens the regular file `name` (as name_to_open gives it) of `folder` for
// reading. A symbolic link is
// followed by the same owner rule as open_sub_folder. Fails, holding nothing,
// for anything but a regular file (never blocks on a FIFO) and for a refused
// link.
bool open_file(const OpenFolder& folder, const char* name, OpenedFile& file);

// The walk names the files of `folder` it opens next, in that order, before
// it opens anything else. Where the system has read-ahead, the first of them
// are opened ahead of their turn and read (on the ring below) or the system
// asked to read them, so that a cold disk or a share works on several at
// once (at most the read-ahead depth of files and 8 MB of content in
// flight). open_file hands each over at its turn
// as it was opened, unless its name no longer leads to it as opened then
// (saved anew or written to meanwhile): such a file is opened again, so it is
// taken as it is at its turn, as without read-ahead. A file that could not be
// opened ahead is opened at its turn. On a tree found in the page cache, or on
// a file system in memory, nothing is opened ahead. The next call, or
// forget_expected_files at the end of a walk, closes what was opened ahead
// and not handed over.
void expect_files(const OpenFolder& folder, std::vector<std::string> names);
void forget_expected_files();

// After those named so far, the walk opens these files of `folder` (a folder
// it opened too, held open until they have been handed over), in that order:
// the read-ahead goes on into them without a pause.
void expect_more_files(const OpenFolder& folder, std::vector<std::string> names);

// Whether the walk should list folders further ahead than a sibling: where
// the files expected now are behind latency, each folder opened and listed
// at its turn would otherwise be round trips with nothing else in flight.
bool lists_far_ahead();

// How many files may be opened ahead: 32 unless set (64 on the ring below);
// 0 turns read-ahead off, to compare a run with and without it.
void set_read_ahead_depth(std::size_t files);

// Where the system has a submission ring, the read-ahead keeps the next
// files' opens and reads in flight on it from the run's one thread, where
// that pays: while the tree is not found in the page cache, and always on a
// file system behind network or user-space latency. Otherwise, and wherever
// the ring is refused, files are opened ahead one at a time. ForcedOn uses
// the ring wherever files are read ahead at all, in the page cache and on
// file systems in memory too; ForcedOff never: both to compare and to test
// the two ways.
enum class RingUse : std::uint8_t { Automatic, ForcedOn, ForcedOff };
void set_ring_use(RingUse use);

// Reads the opened file to its end, whatever size it had when it was listed
// or opened. Fails, holding nothing, at 4 GiB or when memory runs out.
bool read_opened_file(const OpenedFile& file, unsigned char*& data, std::uint32_t& length);

// Puts `data` in place of the opened file's content, only while its name
// still leads to the file as it was opened. Either the file then holds
// exactly `data`, made durable where the system syncs, or the name is left
// with what it has now and false is returned; no temporary file is left
// behind. A file without any write permission is refused. Interrupting
// signals wait until the file is whole. Where the system lets nobody
// replace a file held open, the read handle is closed first.
// `identity_after` receives the identity the content has afterwards. The
// caller frees `data` and reads none of it afterwards: pages of a large
// content may have been given back to the system as they were written.
bool replace_opened_file(OpenedFile& file, const unsigned char* data,
                         std::uint32_t length, FileIdentity& identity_after);

// As replace_opened_file, except that where making content durable means
// waiting for the disk, the new content may wait, written but not yet named,
// in a batch made durable together: Waiting, the batch then holds the
// opened file, and the file's verdict comes from take_settled_replacements.
enum class Replacement : std::uint8_t { Done, Failed, Waiting };
Replacement replace_or_wait(OpenedFile& file, const unsigned char* data, std::uint32_t length,
                            FileIdentity& identity_after);

// How many waiting replacements were settled since the last call: put in
// place and durable, or failed with the file left as it is now. A batch
// settles by itself when it is full; `all` settles every one still waiting.
struct SettledReplacements {
    std::uint32_t replaced = 0;
    std::uint32_t failed = 0;
};
SettledReplacements take_settled_replacements(bool all);

void close_file(OpenedFile& file);
