#pragma once
// Paths as the program holds them (bytes of the ANSI code page) and as the
// wide file calls take them: "\\?\" paths in UTF-16, which have no MAX_PATH
// limit and reach names the code page cannot hold.
#include <string>
#include <string_view>

#include "platform/folder_listing.h"

// ANSI code page bytes as UTF-16, as the ANSI calls read them.
std::wstring wide_from_ansi(std::string_view text);

// UTF-16 as the ANSI calls show it (FindFirstFileA's cFileName): a character
// the code page cannot hold becomes its nearest look-alike or '?'.
std::string ansi_from_wide(std::wstring_view text);

// UTF-16 held in a byte string: each code unit as four hex digits, so that
// every name the system holds survives, an unpaired surrogate included
// (which UTF-8 cannot carry), and no zero byte ends it early.
std::string packed_wide(std::wstring_view text);
std::wstring unpacked_wide(std::string_view packed);

// The "\\?\" form of a path typed by the user, made absolute and cleaned up
// as the ANSI calls would (so "." and ".." and a trailing dot mean what they
// always meant there); names appended to it afterwards are taken as listed.
std::wstring long_path(std::string_view path);

// A listed name whose ANSI form leads elsewhere (it does not convert back to
// the same UTF-16) is handed to the shared code, for opening, as the byte
// 0x01, which no Windows name holds, followed by the name packed; empty for
// any other name, which its ANSI form opens.
std::string system_name_of(std::wstring_view name);

// The UTF-16 of a name handed back by the shared code, in either form.
std::wstring wide_name(const char* name);

// The name as the ANSI calls show it, in either form.
std::string shown_name(const char* name);

// The opened folder's "\\?\" path, ending with a backslash.
std::wstring wide_folder_path(const OpenFolder& folder);

// The folder part of a wide path, its last backslash included.
std::wstring wide_folder_of(const std::wstring& path);
