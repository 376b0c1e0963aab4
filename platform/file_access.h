#pragma once
// Reading a whole file and replacing its content without risking it.
#include <cstdint>

#include "platform/folder_listing.h"

struct FileContent {
    unsigned char* data = nullptr;  // malloc'd, exactly `length` bytes; null when empty
    std::uint32_t length = 0;
    FileIdentity identity;          // of the file that was read
};

// Reads the regular file at `path` to its end, whatever size it had when it
// was listed. Fails, holding nothing, when the file cannot be opened, is not a
// regular file (never blocks on a FIFO), is 4 GiB or larger, or memory runs out.
bool read_whole_file(const char* path, FileContent& content);

// Puts `data` in place of the file's content. Either the file then holds
// exactly `data`, or it is left byte for byte as it was and false is returned;
// no temporary file is left behind. A file without any write permission is
// refused. `identity_after` receives the file's identity once it is done.
bool replace_file_content(const char* path, const unsigned char* data,
                          std::uint32_t length, FileIdentity& identity_after);
