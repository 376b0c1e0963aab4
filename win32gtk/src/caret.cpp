// The focused edit's caret, blinking as Windows' does: shown and hidden for
// the system's blink time each (GetCaretBlinkTime, 530 ms by default) for as
// long as the edit has the focus, and shown anew whenever it moves. GTK's own
// blinking is off: it shows the caret longer than it hides it, and stops
// after a few seconds.
#include "layer.h"

namespace w32 {
namespace {

constexpr guint kCaretBlinkMs = 530;
// In each edit's style sheet: a hidden caret is drawn in no colour.
constexpr const char* kHiddenClass = "win32gtk-caret-hidden";

struct Caret {
    HWND edit = nullptr;
    guint timer = 0;
    bool shown = false;
};

Caret caret;

GtkWidget* caret_widget() {
    Window* edit = find_window(caret.edit);
    return edit != nullptr ? input_widget(*edit) : nullptr;
}

void set_shown(bool shown) {
    caret.shown = shown;
    GtkWidget* widget = caret_widget();
    if (widget == nullptr) return;
    GtkStyleContext* style = gtk_widget_get_style_context(widget);
    if (shown) {
        gtk_style_context_remove_class(style, kHiddenClass);
    } else {
        gtk_style_context_add_class(style, kHiddenClass);
    }
}

gboolean blink(gpointer) {
    if (caret_widget() == nullptr) {
        caret = {};
        return G_SOURCE_REMOVE;
    }
    set_shown(!caret.shown);
    return G_SOURCE_CONTINUE;
}

void stop_blinking() {
    if (caret.timer != 0) g_source_remove(caret.timer);
    caret.timer = 0;
}

}  // namespace

const char* caret_style_sheet() {
    return ".win32gtk-caret-hidden, .win32gtk-caret-hidden text { caret-color: transparent; }";
}

void show_caret(HWND edit) {
    stop_blinking();
    if (caret.edit != edit) set_shown(true);  // the edit it leaves keeps no hidden caret
    caret.edit = edit;
    set_shown(true);
    caret.timer = g_timeout_add(kCaretBlinkMs, blink, nullptr);
}

void remove_caret(HWND edit) {
    if (caret.edit != edit) return;
    stop_blinking();
    set_shown(true);
    caret = {};
}

}  // namespace w32
