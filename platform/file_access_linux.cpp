#include "platform/file_access.h"

// Placeholder until reading and safe replacement are written.
bool read_whole_file(const char*, FileContent&) { return false; }

bool replace_file_content(const char*, const unsigned char*, std::uint32_t, FileIdentity&) {
    return false;
}
