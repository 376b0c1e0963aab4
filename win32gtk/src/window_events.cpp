// GTK's events on a top-level window turned into the program's messages:
// presses and releases of the left button, activation by the desktop, the
// one system key Alt+F4, a close from the desktop and a move. (Controls take
// their own events in controls.cpp.)
#include "layer.h"

namespace w32 {
namespace {

Window* window_of(gpointer data) { return find_window(static_cast<HWND>(data)); }

HWND child_at(const Window& parent, int x, int y) {
    for (HWND child_handle : parent.children) {
        Window* child = find_window(child_handle);
        if (child == nullptr || !child->visible) continue;
        if (x >= child->x && y >= child->y && x < child->x + child->width &&
            y < child->y + child->height) {
            return child_handle;
        }
    }
    return nullptr;
}

gboolean on_button_press(GtkWidget* widget, GdkEventButton* event, gpointer data) {
    Window* window = window_of(data);
    if (window == nullptr || event->window != gtk_widget_get_window(widget)) return FALSE;
    if (event->button != 1) return FALSE;
    // GTK adds a double-press event after the second press; Windows without
    // CS_DBLCLKS sends only the two presses.
    if (event->type == GDK_2BUTTON_PRESS || event->type == GDK_3BUTTON_PRESS) {
        if (event->type == GDK_2BUTTON_PRESS && (window->class_style & CS_DBLCLKS) != 0) {
            PostMessageA(window->handle, WM_LBUTTONDBLCLK, MK_LBUTTON,
                         MAKELPARAM(static_cast<int>(event->x) - border_width(*window),
                                    static_cast<int>(event->y) - border_width(*window)));
        }
        return TRUE;
    }
    int border = border_width(*window);
    int x = static_cast<int>(event->x);
    int y = static_cast<int>(event->y);
    if (x < border || y < border || x >= window->width - border || y >= window->height - border) {
        return TRUE;  // the border is not client area
    }
    x -= border;
    y -= border;
    if (HWND child = child_at(*window, x, y)) {
        SetFocus(child);  // a press on a control's padding still focuses it
        return TRUE;
    }
    PostMessageA(window->handle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    return TRUE;
}

gboolean on_button_release(GtkWidget* widget, GdkEventButton* event, gpointer data) {
    Window* window = window_of(data);
    if (window == nullptr || event->window != gtk_widget_get_window(widget) || event->button != 1) {
        return FALSE;
    }
    int border = border_width(*window);
    PostMessageA(window->handle, WM_LBUTTONUP, 0,
                 MAKELPARAM(static_cast<int>(event->x) - border, static_cast<int>(event->y) - border));
    return TRUE;
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    // A close from the desktop takes the road of the caption's close button.
    if (Window* window = window_of(data)) SendMessageA(window->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
    return TRUE;
}

// The desktop gives the window the keyboard or takes it away (another
// program, a dialog, minimising); the layer's own activations come first, so
// these often change nothing.
gboolean on_focus_in(GtkWidget*, GdkEventFocus*, gpointer data) {
    if (Window* window = window_of(data)) activate_window(window->handle);
    return FALSE;
}

// A focus that leaves and comes straight back was never lost, as Windows
// sees it: the X server moves it so when a window that had it through the
// pointer is given it explicitly. The deactivation waits for the events
// already on their way, and happens only if the window is still unfocused.
gboolean deactivate_if_still_unfocused(gpointer data) {
    Window* window = window_of(data);
    if (window != nullptr && window->gtk_window != nullptr &&
        !gtk_window_has_toplevel_focus(GTK_WINDOW(window->gtk_window))) {
        deactivate_window(window->handle);
    }
    return G_SOURCE_REMOVE;
}

gboolean on_focus_out(GtkWidget*, GdkEventFocus*, gpointer data) {
    if (window_of(data) != nullptr) g_idle_add(deactivate_if_still_unfocused, data);
    return FALSE;
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    Window* window = window_of(data);
    if (window == nullptr || (event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) == 0) return FALSE;
    if ((event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0) {
        deactivate_window(window->handle);
    } else if (gtk_window_is_active(GTK_WINDOW(window->gtk_window))) {
        activate_window(window->handle);  // restored: the focus goes to the window
    }
    return FALSE;
}

void on_set_focus(GtkWindow*, GtkWidget* widget, gpointer data) {
    if (Window* window = window_of(data)) follow_gtk_focus(*window, widget);
}

// Alt+F4 goes, as on Windows, to the focused window as WM_SYSKEYDOWN, whose
// default handling closes the top-level window; it runs before GTK hands the
// key to the focused widget, so an edit never sees it.
gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer data) {
    Window* window = window_of(data);
    if (window == nullptr || event->keyval != GDK_KEY_F4 || (event->state & GDK_MOD1_MASK) == 0) return FALSE;
    HWND target = GetFocus() != nullptr ? GetFocus() : window->handle;
    PostMessageA(target, WM_SYSKEYDOWN, VK_F4, 1 | kAltDownBit);  // pressed once
    return TRUE;
}

gboolean on_configure(GtkWidget* widget, GdkEventConfigure*, gpointer data) {
    Window* window = window_of(data);
    GdkWindow* gdk_window = gtk_widget_get_window(widget);
    if (window == nullptr || gdk_window == nullptr) return FALSE;
    int x = 0;
    int y = 0;
    gdk_window_get_origin(gdk_window, &x, &y);
    if (x != window->x || y != window->y) {
        window->x = x;
        window->y = y;
        int border = border_width(*window);
        SendMessageA(window->handle, WM_MOVE, 0, MAKELPARAM(x + border, y + border));
    }
    return FALSE;
}

// The program does no dialog-style keyboard handling: Tab, Ctrl+Tab and the
// arrow keys never move the focus between controls.
gboolean on_focus_move(GtkWidget*, GtkDirectionType, gpointer) { return TRUE; }

}  // namespace

void connect_window_events(Window& window) {
    GtkWidget* gtk_window = window.gtk_window;
    gtk_widget_add_events(gtk_window, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_STRUCTURE_MASK |
                                          GDK_FOCUS_CHANGE_MASK | GDK_KEY_PRESS_MASK);
    gpointer data = window.handle;
    g_signal_connect(gtk_window, "button-press-event", G_CALLBACK(on_button_press), data);
    g_signal_connect(gtk_window, "button-release-event", G_CALLBACK(on_button_release), data);
    g_signal_connect(gtk_window, "delete-event", G_CALLBACK(on_delete), data);
    g_signal_connect(gtk_window, "configure-event", G_CALLBACK(on_configure), data);
    g_signal_connect(gtk_window, "focus-in-event", G_CALLBACK(on_focus_in), data);
    g_signal_connect(gtk_window, "focus-out-event", G_CALLBACK(on_focus_out), data);
    g_signal_connect(gtk_window, "window-state-event", G_CALLBACK(on_window_state), data);
    g_signal_connect_after(gtk_window, "set-focus", G_CALLBACK(on_set_focus), data);
    g_signal_connect(gtk_window, "key-press-event", G_CALLBACK(on_key_press), data);
    g_signal_connect(window.fixed, "focus", G_CALLBACK(on_focus_move), data);
}

}  // namespace w32
