// Activation and the keyboard focus, kept by the layer and told to the
// windows as Windows tells them: WM_NCACTIVATE and WM_ACTIVATE to the window
// losing and the one gaining activation, WM_KILLFOCUS and WM_SETFOCUS to the
// window losing and the one gaining the focus. GTK's focus widget follows the
// layer's focus, never the other way round, except where the user moves it
// (a click in an edit), which the layer then takes over as its own.
#include "layer.h"

namespace w32 {
namespace {

struct FocusState {
    HWND active = nullptr;  // the active top-level window
    HWND focus = nullptr;   // the window with the keyboard focus, or none
    bool moving_gtk = false;  // the layer itself is moving GTK's focus widget
};

FocusState focus_state;

// GTK's focus widget of the top-level window, made to match the layer's focus.
void move_gtk_focus(Window* window) {
    Window* top = top_level_of(window);
    if (top == nullptr || top->gtk_window == nullptr) return;
    focus_state.moving_gtk = true;
    if (window == top || input_widget(*window) == nullptr) {
        gtk_window_set_focus(GTK_WINDOW(top->gtk_window), nullptr);
    } else {
        gtk_widget_grab_focus(input_widget(*window));
    }
    focus_state.moving_gtk = false;
}

// WM_KILLFOCUS to the window that had the focus, then WM_SETFOCUS to the one
// that takes it, each told of the other.
void change_focus(HWND to) {
    HWND from = focus_state.focus;
    if (from == to) return;
    focus_state.focus = to;
    if (find_window(from) != nullptr) SendMessageA(from, WM_KILLFOCUS, reinterpret_cast<WPARAM>(to), 0);
    if (focus_state.focus != to) return;  // the handler moved it elsewhere
    if (Window* window = find_window(to)) {
        move_gtk_focus(window);
        SendMessageA(to, WM_SETFOCUS, reinterpret_cast<WPARAM>(from), 0);
    } else if (Window* old_top = top_level_of(find_window(from))) {
        move_gtk_focus(old_top);
    }
}

bool is_minimised(const Window& window) {
    GdkWindow* gdk_window = window.gtk_window != nullptr ? gtk_widget_get_window(window.gtk_window) : nullptr;
    return gdk_window != nullptr && (gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

void tell_activation(HWND window, WORD how, HWND other) {
    Window* record = find_window(window);
    if (record == nullptr) return;
    WORD minimised = is_minimised(*record) ? 1 : 0;
    SendMessageA(window, WM_NCACTIVATE, how != WA_INACTIVE, 0);
    SendMessageA(window, WM_ACTIVATE, MAKEWPARAM(how, minimised), reinterpret_cast<LPARAM>(other));
}

}  // namespace

void activate_window(HWND window) {
    Window* record = find_window(window);
    if (record == nullptr || record->gtk_window == nullptr || focus_state.active == window) return;
    HWND previous = focus_state.active;
    focus_state.active = window;
    tell_activation(previous, WA_INACTIVE, window);
    tell_activation(window, WA_ACTIVE, previous);
}

void deactivate_window(HWND window) {
    if (window == nullptr || focus_state.active != window) return;
    focus_state.active = nullptr;
    tell_activation(window, WA_INACTIVE, nullptr);
    // The focus leaves with the activation: to a dialog or another program.
    if (top_level_of(find_window(focus_state.focus)) == find_window(window)) change_focus(nullptr);
}

void follow_gtk_focus(Window& top, GtkWidget* widget) {
    // GTK letting go of a widget being hidden or destroyed changes nothing here.
    if (focus_state.moving_gtk || top.destroyed || widget == nullptr) return;
    for (HWND child_handle : top.children) {
        Window* child = find_window(child_handle);
        if (child != nullptr && input_widget(*child) == widget) SetFocus(child_handle);
    }
}

void forget_focus(HWND window) {
    if (focus_state.focus == window) focus_state.focus = nullptr;
    if (focus_state.active == window) focus_state.active = nullptr;
}

bool has_keyboard_focus(const Window& window) { return focus_state.focus == window.handle; }

}  // namespace w32

using namespace w32;

HWND WINAPI SetActiveWindow(HWND hwnd) {
    HWND previous = focus_state.active;
    Window* window = find_window(hwnd);
    if (window == nullptr || window->gtk_window == nullptr) return nullptr;
    activate_window(hwnd);
    return previous;
}

BOOL WINAPI SetForegroundWindow(HWND hwnd) {
    Window* window = find_window(hwnd);
    if (window == nullptr || window->gtk_window == nullptr) return FALSE;
    activate_window(hwnd);
    if (window->visible) gtk_window_present(GTK_WINDOW(window->gtk_window));
    return TRUE;
}

HWND WINAPI SetFocus(HWND hwnd) {
    HWND previous = GetFocus();
    if (hwnd == nullptr) {
        change_focus(nullptr);
        return previous;
    }
    Window* window = find_window(hwnd);
    if (window == nullptr) return nullptr;
    // Focusing a window of an inactive top-level window activates that first.
    if (Window* top = top_level_of(window); top != nullptr && top->handle != focus_state.active) {
        activate_window(top->handle);
    }
    change_focus(hwnd);
    return previous;
}

HWND WINAPI GetFocus() { return find_window(focus_state.focus) != nullptr ? focus_state.focus : nullptr; }
