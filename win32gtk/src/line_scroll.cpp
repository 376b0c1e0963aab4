// A multi-line edit scrolls by whole lines, as the Windows edit control
// does: at every scroll position a whole line starts at the top, and the
// caret is kept within the whole lines that fit. GtkTextView's own
// scroll-to-cursor sets pixel offsets, so whatever value it (or its
// scrolled window) sets is taken back to a line: the current first line,
// moved only as far as the caret needs.
#include <algorithm>

#include "layer.h"

namespace w32 {
namespace {

constexpr const char* kLineScrollKey = "win32gtk-line-scroll";

struct LineScroll {
    HWND control = nullptr;
    GtkTextView* view = nullptr;
    GtkAdjustment* adjustment = nullptr;
    int first = 0;         // the line at the top
    bool setting = false;  // the value is being set here
    guint pending = 0;     // the idle that takes the value back to a line
    bool moved = false;    // GTK moved the value meanwhile, to show the caret
};

LineScroll* line_scroll_of(GtkWidget* view) {
    return view != nullptr ? static_cast<LineScroll*>(g_object_get_data(G_OBJECT(view), kLineScrollKey)) : nullptr;
}

// Where a line starts in the view's buffer coordinates.
int line_top(GtkTextView* view, int line) {
    GtkTextIter start;
    gtk_text_buffer_get_iter_at_line(gtk_text_view_get_buffer(view), &start, line);
    int y = 0;
    int height = 0;
    gtk_text_view_get_line_yrange(view, &start, &y, &height);
    return y;
}

int line_pitch(GtkTextView* view) {
    GtkTextIter start;
    gtk_text_buffer_get_start_iter(gtk_text_view_get_buffer(view), &start);
    int y = 0;
    int height = 0;
    gtk_text_view_get_line_yrange(view, &start, &y, &height);
    return std::max(height, 1);
}

LineSpan span_of(const LineScroll& scroll) {
    int lines = gtk_text_buffer_get_line_count(gtk_text_view_get_buffer(scroll.view));
    int page = static_cast<int>(gtk_adjustment_get_page_size(scroll.adjustment));
    // The first line is drawn below the top margin, at every position.
    int room = page - line_top(scroll.view, 0) - gtk_text_view_get_top_margin(scroll.view);
    int fit = std::max(1, room / line_pitch(scroll.view));
    return {scroll.first, lines, fit};
}

int caret_line(GtkTextView* view) {
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(view);
    GtkTextIter caret;
    gtk_text_buffer_get_iter_at_mark(buffer, &caret, gtk_text_buffer_get_insert(buffer));
    return gtk_text_iter_get_line(&caret);
}

// Scrolling past the last line's top is made possible by one line of room
// below the text, since the adjustment stops at its page's end.
void make_room_below(LineScroll& scroll) {
    int pitch = line_pitch(scroll.view);
    if (gtk_text_view_get_bottom_margin(scroll.view) != pitch) gtk_text_view_set_bottom_margin(scroll.view, pitch);
}

void show_first_line(LineScroll& scroll, int first) {
    LineSpan span = span_of(scroll);
    scroll.first = std::clamp(first, 0, std::max(0, span.lines - span.fit));
    // Every line is as tall as the first: one font. GTK only estimates
    // where lines it has not laid out yet start.
    double value = double(scroll.first) * line_pitch(scroll.view);
    scroll.setting = true;
    gtk_adjustment_set_value(scroll.adjustment, value);
    scroll.setting = false;
}

// Where GTK moved the value, it was to show the caret: the first line moves
// only as far as the caret needs. Otherwise (the text or the size changed)
// the first line stays, as far as it can.
void take_back_to_line(LineScroll& scroll) {
    make_room_below(scroll);
    int first = scroll.first;
    if (scroll.moved) {
        LineSpan span = span_of(scroll);
        int caret = caret_line(scroll.view);
        if (caret < first) first = caret;
        if (caret > first + span.fit - 1) first = caret - span.fit + 1;
    }
    scroll.moved = false;
    show_first_line(scroll, first);
}

gboolean on_idle(gpointer data) {
    LineScroll& scroll = *static_cast<LineScroll*>(data);
    scroll.pending = 0;
    take_back_to_line(scroll);
    return G_SOURCE_REMOVE;
}

// GTK sets the value while it lays the view out, where it must not be
// changed again: it is taken back to a line just after, before the next
// frame is drawn.
void take_back_soon(LineScroll& scroll) {
    if (scroll.pending == 0) scroll.pending = g_idle_add_full(G_PRIORITY_HIGH_IDLE, on_idle, &scroll, nullptr);
}

void on_value_changed(GtkAdjustment*, gpointer data) {
    LineScroll& scroll = *static_cast<LineScroll*>(data);
    if (scroll.setting) return;
    scroll.moved = true;
    take_back_soon(scroll);
}

void on_adjustment_changed(GtkAdjustment*, gpointer data) {
    LineScroll& scroll = *static_cast<LineScroll*>(data);
    if (!scroll.setting) take_back_soon(scroll);
}

// The wheel turns three lines a notch, as on Windows.
gboolean on_scroll_event(GtkWidget* view, GdkEventScroll* event, gpointer) {
    double dy = 0;
    if (event->direction == GDK_SCROLL_SMOOTH) {
        double dx = 0;
        gdk_event_get_scroll_deltas(reinterpret_cast<GdkEvent*>(event), &dx, &dy);
    } else if (event->direction == GDK_SCROLL_UP || event->direction == GDK_SCROLL_DOWN) {
        dy = event->direction == GDK_SCROLL_UP ? -1 : 1;
    } else {
        return FALSE;  // sideways: the scrolled window's
    }
    if (dy != 0) scroll_lines(view, static_cast<int>(dy < 0 ? -kWheelLines : kWheelLines));
    return TRUE;
}

// GTK draws the text scrolled above the first line into the top margin
// (the bottom of the line before, a caret there); the edit shows nothing
// above its first line.
gboolean on_view_drawn(GtkWidget* view, cairo_t* cr, gpointer data) {
    const LineScroll& scroll = *static_cast<LineScroll*>(data);
    Window* control = find_window(scroll.control);
    int margin = gtk_text_view_get_top_margin(scroll.view);
    if (control == nullptr || scroll.first == 0 || margin <= 0) return FALSE;
    COLORREF background = control->state.css_background;
    fill_area(cr, background == 0xFFFFFFFF ? kColourWindow : background, 0, 0, gtk_widget_get_allocated_width(view),
              margin);
    return FALSE;
}

}  // namespace

void scroll_by_whole_lines(HWND control, GtkWidget* view) {
    GtkAdjustment* vertical = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(view));
    auto* scroll = new LineScroll{};
    scroll->control = control;
    scroll->view = GTK_TEXT_VIEW(view);
    scroll->adjustment = vertical;
    g_object_set_data_full(G_OBJECT(view), kLineScrollKey, scroll, [](gpointer data) {
        auto* gone = static_cast<LineScroll*>(data);
        if (gone->pending != 0) g_source_remove(gone->pending);
        delete gone;
    });
    g_signal_connect(vertical, "value-changed", G_CALLBACK(on_value_changed), scroll);
    g_signal_connect(vertical, "changed", G_CALLBACK(on_adjustment_changed), scroll);
    g_signal_connect(view, "scroll-event", G_CALLBACK(on_scroll_event), nullptr);
    g_signal_connect_after(view, "draw", G_CALLBACK(on_view_drawn), scroll);
}

bool line_span(GtkWidget* view, LineSpan& span) {
    LineScroll* scroll = line_scroll_of(view);
    if (scroll == nullptr) return false;
    span = span_of(*scroll);
    return true;
}

void scroll_to_line(GtkWidget* view, int first) {
    if (LineScroll* scroll = line_scroll_of(view)) show_first_line(*scroll, first);
}

void scroll_lines(GtkWidget* view, int lines) {
    if (LineScroll* scroll = line_scroll_of(view)) show_first_line(*scroll, scroll->first + lines);
}

}  // namespace w32
