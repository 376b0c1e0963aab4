#pragma once
// Following symbolic links one hop at a time, by the tool's own rule: a link
// is followed only when it is owned by the user running the tool or by the
// owner of what it leads to. The kernel's protected_symlinks is narrower (it
// acts only in sticky world-writable folders) and may be off.
#include <sys/stat.h>

#include <string>

// Where a name finally leads: the folder that holds it, its name there, and
// the thing itself, as descriptors opened with O_PATH (both owned).
struct LinkPlace {
    int folder = -1;
    std::string leaf;
    int object = -1;
    struct stat info {};
};

// Resolves `name` in the folder `at`, every component and every link in the
// targets by the rule. False, holding nothing, when a link is refused, there
// are too many links, or anything on the way is missing.
bool resolve_by_rule(int at, const char* name, LinkPlace& place);

void close_place(LinkPlace& place);
