#pragma once
// The temporary a replacement is written to, in the folder of the file it
// replaces, and the name it is given before it is renamed over that file.
#include <string>

struct Temporary {
    int fd = -1;
    std::string name;  // empty while it has none
};

// Unnamed where the file system allows (nobody can open it, and a killed run
// leaves nothing behind); otherwise named and open to its owner only. Open
// for reading too, so that a replacement whose rename is refused can be
// written in place from it.
bool create_temporary(int folder, Temporary& temporary);

// Gives an unnamed temporary a fresh temporary name in `folder`; true at
// once for one that has a name.
bool give_name(int folder, Temporary& temporary);
