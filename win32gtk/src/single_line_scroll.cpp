// A single-line edit scrolls its text the way ES_AUTOHSCROLL is documented:
// when the insertion point passes the right edge, the text moves left by ten
// characters at once, and back when it passes the left edge; a whole
// character starts the visible part, and the margins stay clear of text. GtkEntry scrolls pixel by pixel and draws
// into its padding, so the entry sits in a GtkLayout, always wide enough for
// its whole text (it never scrolls itself), and the layout is what scrolls:
//   frame (GtkBox, the margins' colour) > GtkLayout (clips) > GtkEntry.
#include <algorithm>
#include <cstring>

#include "layer.h"

namespace w32 {
namespace {

constexpr int kScrollCharacters = 10;

// Positions are pixels from the start of the entry's text layout.

int x_of_index(PangoLayout* layout, int index) {
    PangoRectangle position{};
    pango_layout_index_to_pos(layout, index, &position);
    return position.x / PANGO_SCALE;
}

int caret_index(GtkEntry* entry) {
    const char* text = gtk_entry_get_text(entry);
    int position = gtk_editable_get_position(GTK_EDITABLE(entry));
    int byte = static_cast<int>(g_utf8_offset_to_pointer(text, position) - text);
    return gtk_entry_text_index_to_layout_index(entry, byte);
}

// The index of the first character starting at or after x.
int index_at_or_after(PangoLayout* layout, int x) {
    const char* text = pango_layout_get_text(layout);
    int length = static_cast<int>(std::strlen(text));
    int index = 0;
    int trailing = 0;
    pango_layout_xy_to_index(layout, x * PANGO_SCALE, 0, &index, &trailing);
    if (index < length && x_of_index(layout, index) < x) index = static_cast<int>(g_utf8_next_char(text + index) - text);
    return std::min(index, length);
}

int step_characters(PangoLayout* layout, int index, int characters) {
    const char* text = pango_layout_get_text(layout);
    int length = static_cast<int>(std::strlen(text));
    for (; characters > 0 && index < length; --characters) {
        index = static_cast<int>(g_utf8_next_char(text + index) - text);
    }
    for (; characters < 0 && index > 0; ++characters) {
        index = static_cast<int>(g_utf8_prev_char(text + index) - text);
    }
    return index;
}

int text_width(PangoLayout* layout) {
    PangoRectangle logical{};
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    return logical.width;
}

// Where the visible part starts once the caret at `caret` (an index) must show.
int scrolled_to_caret(PangoLayout* layout, int scroll, int visible, int caret) {
    int caret_x = x_of_index(layout, caret);
    // The caret is one pixel wide and must show inside the visible part.
    if (caret_x >= scroll + visible) {
        int needed = index_at_or_after(layout, caret_x - visible + 1);
        int ten_on = step_characters(layout, index_at_or_after(layout, scroll), kScrollCharacters);
        return std::min(caret_x, x_of_index(layout, std::max(needed, ten_on)));
    }
    if (caret_x < scroll) return x_of_index(layout, step_characters(layout, caret, -kScrollCharacters));
    return scroll;
}

int visible_width(const Window& control) {
    return std::max(1, control.width - control.state.margin_left - control.state.margin_right);
}

}  // namespace

GtkWidget* create_scrolling_entry(Window& control) {
    GtkWidget* frame = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    GtkWidget* layout = gtk_layout_new(nullptr, nullptr);
    GtkWidget* entry = gtk_entry_new();
    gtk_box_pack_start(GTK_BOX(frame), layout, TRUE, TRUE, 0);
    gtk_layout_put(GTK_LAYOUT(layout), entry, 0, 0);
    gtk_widget_show(layout);
    gtk_widget_show(entry);
    control.state.entry = entry;
    control.state.scroll_layout = layout;
    return frame;
}

void place_scrolling_entry(Window& control) {
    ControlState& state = control.state;
    if (state.entry == nullptr) return;
    gtk_widget_set_margin_start(state.scroll_layout, state.margin_left);
    gtk_widget_set_margin_end(state.scroll_layout, state.margin_right);
    GtkEntry* entry = GTK_ENTRY(state.entry);
    PangoLayout* layout = gtk_entry_get_layout(entry);
    int visible = visible_width(control);
    state.scroll = scrolled_to_caret(layout, state.scroll, visible, caret_index(entry));
    // Wide enough that GtkEntry's own scrolling never starts.
    int width = std::max(text_width(layout), state.scroll) + visible + 1;
    gtk_widget_set_size_request(state.entry, width, control.height);
    int offset_x = 0;  // the entry's padding before its text
    gtk_entry_get_layout_offsets(entry, &offset_x, nullptr);
    gtk_layout_move(GTK_LAYOUT(state.scroll_layout), state.entry, -state.scroll - offset_x, 0);
}

}  // namespace w32
