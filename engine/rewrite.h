#pragma once
// The text rewrite engine: one file read whole, every occurrence of the search
// pattern edited, the file written back only when something was found. The
// content is held and edited in engine/content_buffer.h; occurrences are
// found by engine/pattern_search.h.
#include <cstddef>
#include <cstdint>

#include "platform/file_access.h"
#include "platform/paths.h"

// What is done at each occurrence of the search pattern.
enum class EditMode : std::uint8_t {
    Replace = 1,       // the occurrence is removed and the replace pattern put in its place
    InsertBefore = 2,  // the replace pattern goes directly in front of the occurrence
    InsertAfter = 3,   // the replace pattern goes directly behind it
};

// Room for a folder path of the system's longest length, its appended
// separator and the terminator.
inline constexpr std::size_t kFolderBufferSize = kPathLimit + 4;
inline constexpr std::size_t kMaskBufferSize = 260;

// The inputs of one run, captured when the button is pressed.
struct RunSettings {
    char folder[kFolderBufferSize];  // ends with the path separator
    char mask[kMaskBufferSize];
    char* search;                    // search_length + 1 bytes, terminated
    std::uint16_t search_length;     // at least 1
    char* replace;                   // replace_length + 1 bytes, terminated
    std::uint16_t replace_length;    // may be 0 in Replace mode
    EditMode mode;
    std::uint8_t case_sensitive;     // 1: exact comparison, 0: case-folded
};

struct RunStatistics {
    std::uint32_t files_by_mask;     // files whose name matched the mask
    std::uint32_t files_changed;     // files written back
    std::uint32_t io_errors;         // files that could not be read or written
};

// The current run: filled by the run controller, read and counted here.
extern RunSettings run_settings;
extern RunStatistics run_statistics;

// How one matched file went, for the counters.
enum class FileOutcome : std::uint8_t { Unchanged, Changed, Failed };

// The one place a matched file is counted: in files_by_mask, and in
// files_changed or io_errors as it went.
void count_file(FileOutcome outcome);

// Reads the opened file whole, edits every occurrence per run_settings and
// replaces the file's content when at least one was found, then closes it
// and counts it, or leaves it to be counted by settle_rewritten_files when
// its new content waits to be made durable with others'. A file that is
// 4 GiB or more, would grow to 4 GiB, does not fit in memory, has no write
// permission when it must be written, or was changed by someone else since
// it was opened, is an I/O error and stays as it is now. Returns the
// identity the file has afterwards (a replacement's own, known before it
// takes the file's name).
FileIdentity rewrite_file(OpenedFile& file);

// Puts every replacement still waiting in place and counts its file: the
// counts are whole, and every changed file durable, only after this.
void settle_rewritten_files();
