// The main window's messages: painting, control colours, the drag by the top
// strip and the commands of the buttons.
#include "ui/form_run.h"
#include "ui/main_window.h"

namespace {

constexpr int kDragStripHeight = 12;

void set_unchecked(HWND first, HWND second) {
    ::SendMessageA(first, BM_SETCHECK, BST_UNCHECKED, 0);
    ::SendMessageA(second, BM_SETCHECK, BST_UNCHECKED, 0);
}

// Independent tests rather than a chain: ids repeat, so only handles count.
void on_command(HWND control) {
    const WindowState& ui = window_state;
    if (control == ui.CloseButton) ::SendMessageA(ui.main_window, WM_CLOSE, 0, 0);
    if (control == ui.MinimizeButton) ::ShowWindow(ui.main_window, SW_MINIMIZE);
    if (control == ui.BrowseButton && !choose_folder(ui.main_window)) return;
    // The clicked radio button has checked itself; the platform's grouping is
    // not relied on to clear the other two.
    if (control == ui.ReplaceRadio) set_unchecked(ui.InsertBeforeRadio, ui.InsertAfterRadio);
    if (control == ui.InsertAfterRadio) set_unchecked(ui.InsertBeforeRadio, ui.ReplaceRadio);
    if (control == ui.InsertBeforeRadio) set_unchecked(ui.ReplaceRadio, ui.InsertAfterRadio);
    if (control == ui.FindReplaceButton) run_from_form();
}

LRESULT on_edit_colour(HDC dc) {
    ::SetBkColor(dc, kEditColour);
    return reinterpret_cast<LRESULT>(window_state.EditBrush);
}

LRESULT on_button_colour(HDC dc) {
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(144, 0, 0));
    return reinterpret_cast<LRESULT>(window_state.ButtonBrush);
}

// There is no caption bar: a press in the top strip is handed back as a
// caption press, so the window moves with the mouse.
void on_left_button_down(LPARAM lparam) {
    if (HIWORD(lparam) < kDragStripHeight) {
        ::PostMessageA(window_state.main_window, WM_NCLBUTTONDOWN, HTCAPTION, lparam);
    }
}

}  // namespace

LRESULT CALLBACK main_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_DESTROY:
        forget_screen_reader_names();
        ::PostQuitMessage(0);
        return 0;
    case WM_SIZE: return 0;
    case WM_PAINT: paint_frame(); return 0;
    case WM_CLOSE: ::DestroyWindow(window_state.main_window); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_NCPAINT: paint_frame(); return 0;
    case WM_COMMAND:
        if (HIWORD(wparam) != 0) break;  // edit notifications and the like
        on_command(reinterpret_cast<HWND>(lparam));
        return 0;
    case WM_CTLCOLOREDIT: return on_edit_colour(reinterpret_cast<HDC>(wparam));
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC: return on_button_colour(reinterpret_cast<HDC>(wparam));
    case WM_LBUTTONDOWN: on_left_button_down(lparam); return 0;
    case WM_DROPFILES: take_dropped_folder(reinterpret_cast<HDROP>(wparam)); return 0;
    default: break;
    }
    return ::DefWindowProcA(window, message, wparam, lparam);
}
