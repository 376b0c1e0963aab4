// The process entry: Windows programs start in WinMain.
#include <windows.h>

int main() {
    return WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<char*>(""), SW_SHOW);
}
