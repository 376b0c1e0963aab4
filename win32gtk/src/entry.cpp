// The process entry: Windows programs start in WinMain. Only the program's
// executable links this (target win32gtk_main), so tests keep their own main.
#include <windows.h>

int main() {
    char no_arguments[] = "";
    return WinMain(GetModuleHandleA(nullptr), nullptr, no_arguments, SW_SHOWNORMAL);
}
