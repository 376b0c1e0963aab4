// The one Xlib call of the layer, kept apart: Xlib's own Window, None and
// Bool would clash with the layer's names.
#include <gdk/gdkx.h>

namespace w32 {

void set_native_cursor(GdkWindow* window, GdkCursor* cursor);

// GDK sets a pointer on the top-level X window only, and only when the
// pointer next moves; the X server takes the deepest window's own.
void set_native_cursor(GdkWindow* window, GdkCursor* cursor) {
    if (!GDK_IS_X11_WINDOW(window) || !GDK_IS_X11_CURSOR(cursor)) return;
    XDefineCursor(GDK_WINDOW_XDISPLAY(window), GDK_WINDOW_XID(window), gdk_x11_cursor_get_xcursor(cursor));
}

}  // namespace w32
