// What the X server sent while the program is busy inside a message (a long
// run): read and translated by GDK, which answers the window manager's
// _NET_WM_PING as it translates, so the desktop never takes the window for
// hung; then put back in order, so no widget sees anything until GTK
// dispatches as usual. Nothing here dispatches input or calls the program.
#include "layer.h"

namespace w32 {
namespace {

UINT button_message(guint button, bool down) {
    switch (button) {
    case 1: return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case 2: return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    case 3: return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    default: return down ? WM_XBUTTONDOWN : WM_XBUTTONUP;
    }
}

UINT wheel_message(const GdkEventScroll& scroll) {
    bool sideways = scroll.direction == GDK_SCROLL_LEFT || scroll.direction == GDK_SCROLL_RIGHT ||
                    (scroll.direction == GDK_SCROLL_SMOOTH && scroll.delta_y == 0 && scroll.delta_x != 0);
    return sideways ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL;
}

// The message a waiting input event stands for; 0 for all that is not input
// (drawing, focus, crossing, the desktop's requests). Touch comes as the
// left button, as Windows turns it into mouse messages.
UINT input_message(const GdkEvent& event) {
    bool alt = (event.type == GDK_KEY_PRESS || event.type == GDK_KEY_RELEASE) && (event.key.state & GDK_MOD1_MASK) != 0;
    switch (event.type) {
    case GDK_KEY_PRESS: return alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
    case GDK_KEY_RELEASE: return alt ? WM_SYSKEYUP : WM_KEYUP;
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS: return button_message(event.button.button, true);
    case GDK_BUTTON_RELEASE: return button_message(event.button.button, false);
    case GDK_SCROLL: return wheel_message(event.scroll);
    case GDK_MOTION_NOTIFY:
    case GDK_TOUCH_UPDATE:
    case GDK_TOUCHPAD_SWIPE:
    case GDK_TOUCHPAD_PINCH: return WM_MOUSEMOVE;
    case GDK_TOUCH_BEGIN: return WM_LBUTTONDOWN;
    case GDK_TOUCH_END:
    case GDK_TOUCH_CANCEL: return WM_LBUTTONUP;
    default: return 0;
    }
}

// The layer's top-level window the event is for, or null for another.
Window* owner_of(const GdkEvent& event) {
    if (event.any.window == nullptr) return nullptr;
    GdkWindow* top = gdk_window_get_toplevel(event.any.window);
    for (HWND handle : top_level_windows()) {
        Window* window = find_window(handle);
        if (window != nullptr && window->gtk_window != nullptr && gtk_widget_get_window(window->gtk_window) == top) {
            return window;
        }
    }
    return nullptr;
}

bool in_range(UINT message, UINT first, UINT last) {
    return (first == 0 && last == 0) || (message >= first && message <= last);
}

MSG as_message(const Window& owner, UINT message, const GdkEvent& event) {
    MSG found{owner.handle, message, 0, 0, gdk_event_get_time(&event), {}};
    double x = 0;
    double y = 0;
    if (gdk_event_get_root_coords(&event, &x, &y)) found.pt = {static_cast<LONG>(x), static_cast<LONG>(y)};
    return found;
}

// What the desktop uncovered (a window moved away) is drawn again now, from
// the program's kept image and the controls' own state: GTK's drawing runs,
// which asks the program only for its controls' colours.
void redraw_uncovered_windows() {
    for (HWND handle : top_level_windows()) {
        Window* window = find_window(handle);
        if (window == nullptr || window->gtk_window == nullptr || !window->visible) continue;
        GdkWindow* gdk_window = gtk_widget_get_window(window->gtk_window);
        if (gdk_window == nullptr) continue;
        // Deprecated for code that returns to the main loop, which a busy
        // program does not; the frame clock would draw only after the run.
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        gdk_window_process_updates(gdk_window, TRUE);
        G_GNUC_END_IGNORE_DEPRECATIONS
    }
}

}  // namespace

bool peek_waiting_input(HWND filter, UINT first, UINT last, bool remove, MSG& found) {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return false;
    Window* wanted = filter != nullptr ? top_level_of(find_window(filter)) : nullptr;
    if (filter != nullptr && wanted == nullptr) return false;
    // Every waiting event is taken, then put back but for the dropped ones,
    // so the queue keeps its order. (GDK holds back a last pointer motion
    // until its frame clock runs, so that one can end up ahead of events
    // put back; a motion changes nothing the program keeps.)
    std::vector<GdkEvent*> waiting;
    while (GdkEvent* event = gdk_display_get_event(display)) waiting.push_back(event);
    bool any = false;
    for (GdkEvent* event : waiting) {
        UINT message = input_message(*event);
        Window* owner = message != 0 ? owner_of(*event) : nullptr;
        bool matches = owner != nullptr && (wanted == nullptr || owner == wanted) && in_range(message, first, last);
        if (matches && !any) {
            found = as_message(*owner, message, *event);
            any = true;
        }
        if (!(matches && remove)) gdk_display_put_event(display, event);
        gdk_event_free(event);
    }
    redraw_uncovered_windows();
    gdk_display_flush(display);  // the answers to pings, and what was drawn
    return any;
}

}  // namespace w32
