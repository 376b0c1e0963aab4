#pragma once
// The two calls that give a file's new content its name, in a source of
// their own so that a test can link ones that fail, as a virus scanner or an
// indexer holding the file makes them fail, in their place. Each returns
// ERROR_SUCCESS or the system's error.
#include <windows.h>

// ReplaceFileW: `replacement` takes the name `target`, whose file keeps the
// name `backup`.
DWORD replace_file_keeping(const wchar_t* target, const wchar_t* replacement,
                           const wchar_t* backup);

// MoveFileExW to a name that must be free.
DWORD move_file_to_free_name(const wchar_t* from, const wchar_t* to);
