// A folder dropped from the desktop onto the path field.
#include "ui/main_window.h"

namespace {

// Null until accept_dropped_folders stores the EDIT's previous procedure here; path_edit_proc
// hands it everything except drops.
WNDPROC path_edit_own_proc = nullptr;

// The EDIT gets the drop itself; the main window decides what it means.
LRESULT CALLBACK path_edit_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_DROPFILES) return ::SendMessageA(window_state.main_window, WM_DROPFILES, wparam, lparam);
    return ::CallWindowProcA(path_edit_own_proc, window, message, wparam, lparam);
}

bool is_folder(const char* path) {
    const DWORD attributes = ::GetFileAttributesA(path);
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so without the first
    // test a path that cannot be queried would pass as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

void accept_dropped_folders() {
    ::DragAcceptFiles(window_state.PathEdit, TRUE);
    // Call once, after PathEdit exists: a second call would store path_edit_proc as its own
    // predecessor, and it would then call itself without end.
    path_edit_own_proc = reinterpret_cast<WNDPROC>(::SetWindowLongPtrA(
        window_state.PathEdit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(path_edit_proc)));
}

void take_dropped_folder(HDROP drop) {
    constexpr UINT kCount = 0xFFFFFFFF;
    char path[MAX_PATH];
    const bool one_item = ::DragQueryFileA(drop, kCount, nullptr, 0) == 1;
    // With no buffer the call returns the length without the terminator: 259 bytes fit in path,
    // 260 are refused rather than cut.
    const bool fits = one_item && ::DragQueryFileA(drop, 0, nullptr, 0) < MAX_PATH;
    if (fits && ::DragQueryFileA(drop, 0, path, MAX_PATH) > 0 && is_folder(path)) {
        ::SendMessageA(window_state.PathEdit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path));
    }
    ::DragFinish(drop);
}
