// The process entry: the window, then the message loop until it is destroyed.
#include "batch/run.h"
#include "ui/main_window.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    window_state.instance = instance;
    if (!create_main_window()) return 1;

    // No dialog-style keyboard handling: Tab and the arrows stay in their field.
    MSG message;
    while (::GetMessageA(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageA(&message);
    }
    release_run_settings();
    return 0;
}
