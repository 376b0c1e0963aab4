// Test input through the X server's test extension: the pointer and the keys
// reach the windows exactly as a person's would.
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <win32gtk_test.h>

namespace win32gtk_test {
namespace {

Display* x_display() {
    GdkDisplay* display = gdk_display_get_default();
    return display != nullptr && GDK_IS_X11_DISPLAY(display) ? GDK_DISPLAY_XDISPLAY(display) : nullptr;
}

// XSync returns once the server has handled the fake input, and the events it
// made of it have reached this client's queue ahead of the reply: running
// what is pending then hands them to the windows.
void settle() {
    if (Display* display = x_display()) XSync(display, False);
    run_pending();
}

// The key, with Shift where the symbol needs it and `held` (a modifier's
// symbol, or 0) down around it.
void key(KeySym symbol, KeySym held = 0) {
    Display* display = x_display();
    if (display == nullptr) return;
    KeyCode code = XKeysymToKeycode(display, symbol);
    if (code == 0) return;
    bool shifted = XkbKeycodeToKeysym(display, code, 0, 0) != symbol;
    KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
    KeyCode modifier = held != 0 ? XKeysymToKeycode(display, held) : 0;
    if (modifier != 0) XTestFakeKeyEvent(display, modifier, True, CurrentTime);
    if (shifted) XTestFakeKeyEvent(display, shift, True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    if (shifted) XTestFakeKeyEvent(display, shift, False, CurrentTime);
    if (modifier != 0) XTestFakeKeyEvent(display, modifier, False, CurrentTime);
    settle();
}

}  // namespace

void mouse_move(HWND window, int x, int y) {
    Display* display = x_display();
    POINT point{x, y};
    if (display == nullptr || !ClientToScreen(window, &point)) return;
    XTestFakeMotionEvent(display, -1, point.x, point.y, CurrentTime);
    settle();
}

void mouse_down(HWND window, int x, int y) {
    mouse_move(window, x, y);
    if (Display* display = x_display()) XTestFakeButtonEvent(display, 1, True, CurrentTime);
    settle();
}

void mouse_up() {
    if (Display* display = x_display()) XTestFakeButtonEvent(display, 1, False, CurrentTime);
    settle();
}

void click(HWND window, int x, int y) {
    mouse_down(window, x, y);
    mouse_up();
}

void double_click(HWND window, int x, int y) {
    Display* display = x_display();
    POINT point{x, y};
    if (display == nullptr || !ClientToScreen(window, &point)) return;
    XTestFakeMotionEvent(display, -1, point.x, point.y, CurrentTime);
    for (int i = 0; i < 2; ++i) {
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
    }
    settle();
}

void type_text(const char* text) {
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '\n') {
            key(XK_Return);
        } else if (*c == '\t') {
            key(XK_Tab);
        } else if (*c >= 0x20 && *c < 0x7F) {
            key(static_cast<KeySym>(*c));
        }
    }
}

void press_key(unsigned gdk_keyval, unsigned held_gdk_keyval) {
    key(static_cast<KeySym>(gdk_keyval), static_cast<KeySym>(held_gdk_keyval));
}

}  // namespace win32gtk_test
