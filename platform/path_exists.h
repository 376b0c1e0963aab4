#pragma once

// True when the path names anything that exists: a file, a folder, a device.
bool path_exists(const char* path);
