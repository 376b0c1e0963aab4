// SetCursor, for the one use the program makes of it: the busy pointer while
// it works inside a message, then the class cursor back. The widgets under
// the pointer set pointers of their own (an edit's I-beam), so the busy one
// goes on an input-only window laid over each visible top-level window. It
// is mapped and flushed at once, since no main loop runs until the program
// sets the arrow back; and it is a native X window with its own X cursor,
// since GDK would change the pointer only on the next motion.
#include "layer.h"

namespace w32 {
namespace {

struct CursorState {
    HCURSOR current = nullptr;  // null: the arrow, as at start
    GdkCursor* busy = nullptr;
    std::vector<GdkWindow*> covers;
};

CursorState cursor_state;

GdkCursor* busy_pointer(GdkDisplay* display) {
    if (cursor_state.busy == nullptr) cursor_state.busy = gdk_cursor_new_from_name(display, "wait");
    if (cursor_state.busy == nullptr) cursor_state.busy = gdk_cursor_new_for_display(display, GDK_WATCH);
    return cursor_state.busy;
}

GdkWindow* cover(const Window& top, GdkCursor* pointer) {
    GdkWindowAttr attributes{};
    attributes.window_type = GDK_WINDOW_CHILD;
    attributes.wclass = GDK_INPUT_ONLY;
    attributes.width = top.width;
    attributes.height = top.height;
    attributes.cursor = pointer;
    GdkWindow* covering = gdk_window_new(gtk_widget_get_window(top.gtk_window), &attributes,
                                         GDK_WA_X | GDK_WA_Y | GDK_WA_CURSOR);
    gdk_window_ensure_native(covering);
    set_native_cursor(covering, pointer);
    gdk_window_show(covering);  // raised above every control
    return covering;
}

void cover_visible_windows(GdkDisplay* display) {
    for (HWND handle : top_level_windows()) {
        Window* window = find_window(handle);
        if (window == nullptr || window->gtk_window == nullptr || !window->visible ||
            gtk_widget_get_window(window->gtk_window) == nullptr) {
            continue;
        }
        cursor_state.covers.push_back(cover(*window, busy_pointer(display)));
    }
}

void uncover_windows() {
    for (GdkWindow* covering : cursor_state.covers) {
        gdk_window_hide(covering);
        gdk_window_destroy(covering);  // and the reference gdk_window_new gave
    }
    cursor_state.covers.clear();
}

}  // namespace
}  // namespace w32

using namespace w32;

HCURSOR WINAPI SetCursor(HCURSOR cursor) {
    HCURSOR previous = cursor_state.current != nullptr ? cursor_state.current : arrow_cursor();
    cursor_state.current = cursor;
    GdkDisplay* display = gdk_display_get_default();
    if (cursor == previous || display == nullptr) return previous;
    uncover_windows();
    if (cursor == wait_cursor()) cover_visible_windows(display);
    gdk_display_flush(display);
    return previous;
}
