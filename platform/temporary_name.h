#pragma once
// The names of the temporary files written beside a file being replaced.
#include <string>

// A fresh name for a temporary, different on every call and from every other
// process's; is_temporary_name (platform/folder_listing.h) recognises it.
std::string new_temporary_name();
