#pragma once
// Putting a written and flushed temporary in a file's place, so that the file
// ends up replaced or as it was under its own name, and never with its only
// copy under a name the walk skips.
#include <cstdint>
#include <string>

enum class Replaced : std::uint8_t { Done, Failed, CannotReplace };

// How often a replacement refused for a moment is tried, and the wait between
// tries: about a second in all, as long as a virus scanner, an indexer or a
// backup program usually holds a file it has just seen change.
inline constexpr int kReplaceAttempts = 5;
inline constexpr unsigned long kReplaceRetryDelayMs = 200;

// ReplaceFileW with a backup name of ours (is_temporary_name knows it), so
// that a failure midway leaves the original under a name it can be moved
// back from. Done: `temporary` now holds the name `target` and the old
// content is deleted. Failed: the file is as it was under its own name and
// the temporary is deleted. CannotReplace: the system replaces no file here
// (the caller may rewrite in place); the file is untouched, the temporary
// deleted. Only where the system refuses every move and copy in the folder
// are the old and the new content both left under our names.
Replaced put_in_place(const std::wstring& target, const std::wstring& temporary);
