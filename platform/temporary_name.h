#pragma once
// The names of the temporary files written beside a file being replaced.
#include <string>

// A fresh name for a temporary, different on every call and from every other
// process's.
std::string new_temporary_name();

// True for the name of a temporary file this program writes beside a file
// it replaces; one left by a killed run is never taken as a user's file.
bool is_temporary_name(const char* name);

// Fresh names tried for one temporary before giving up: a name taken this
// many times in a row is no longer chance.
inline constexpr int kTemporaryNameAttempts = 100;
