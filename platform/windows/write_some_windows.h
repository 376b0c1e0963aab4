#pragma once
// One WriteFile call, in a source of its own so that a test can link one
// that fails part way, as a full disk does, in its place.
#include <windows.h>

bool write_some(HANDLE file, const unsigned char* data, DWORD length, DWORD& written);
