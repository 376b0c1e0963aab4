// The standard controls "EDIT" and "BUTTON". Edits are a GtkEntry or a
// GtkTextView styled down to the exact size asked; buttons of every kind are
// drawn by the layer, since GTK's radio groups cannot be all unchecked and its
// themed buttons cannot shrink to 14 by 14 around an 11-pixel label.
#include <algorithm>
#include <cstring>

#include "layer.h"

namespace w32 {
namespace {

// The Windows edit control's default limit on what the user types or pastes.
constexpr std::size_t kTypingLimit = 32767;
// Above the desktop's theme and the user's own style sheet, so neither
// reaches the controls; a control's own sheet is above the shared one.
constexpr guint kSharedStylePriority = GTK_STYLE_PROVIDER_PRIORITY_USER + 5;
constexpr guint kControlStylePriority = GTK_STYLE_PROVIDER_PRIORITY_USER + 10;

// Themes pad entries and draw shadows and focus rings outside a widget's
// allocation; without these an entry asked 14 high is 34 high.
constexpr const char* kSharedCss =
    "entry.win32gtk { min-height: 0; min-width: 0; padding: 0; border: 0; margin: 0;"
    " border-radius: 0; box-shadow: none; outline: none; background-image: none; }"
    "scrolledwindow.win32gtk { min-height: 0; min-width: 0; padding: 0; border: 0; margin: 0;"
    " box-shadow: none; outline: none; }"
    "scrolledwindow.win32gtk undershoot, scrolledwindow.win32gtk overshoot { background: none; }"
    "textview.win32gtk { outline: none; box-shadow: none; }"
    // Selected text in the system's highlight colours, focused or not.
    "entry.win32gtk selection, textview.win32gtk text selection {"
    " background-color: #3096fa; color: #ffffff; }";

void install_shared_css() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, kSharedCss, -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                              kSharedStylePriority);
    g_object_unref(provider);
}

Window* control_of(gpointer data) { return find_window(static_cast<HWND>(data)); }

void notify_parent(Window& control, WORD code) {
    WPARAM wparam = MAKEWPARAM(LOWORD(reinterpret_cast<std::uintptr_t>(control.id)), code);
    SendMessageA(control.parent, WM_COMMAND, wparam, reinterpret_cast<LPARAM>(control.handle));
}

std::string css_colour(COLORREF colour) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", GetRValue(colour), GetGValue(colour), GetBValue(colour));
    return text;
}

struct ControlColours {
    COLORREF fill;
    DcColours dc;
};

// Asks the parent for colours the way Windows controls do: on a device
// context reset to the control's defaults, for a brush to fill with.
ControlColours ask_parent_for_colours(Window& control, UINT message) {
    HDC dc = create_control_dc(control.handle);
    LRESULT brush = SendMessageA(control.parent, message, reinterpret_cast<WPARAM>(dc),
                                 reinterpret_cast<LPARAM>(control.handle));
    ControlColours colours{message == WM_CTLCOLOREDIT ? kColourWindow : kColourFace,
                           dc_colours(dc)};
    brush_colour(reinterpret_cast<HGDIOBJ>(brush), colours.fill);
    release_control_dc(dc);
    return colours;
}

// ---- Edits ----

bool is_multi_line(const Window& control) { return (control.style & ES_MULTILINE) != 0; }

// One style sheet for the edit's widget and the one inside that takes the keys.
void set_style_sheet(Window& control, const std::string& css) {
    ControlState& state = control.state;
    if (css == state.css) return;
    state.css = css;
    if (state.provider == nullptr) {
        state.provider = gtk_css_provider_new();
        for (GtkWidget* widget : {control.widget, input_widget(control)}) {
            gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(state.provider),
                                           kControlStylePriority);
        }
    }
    gtk_css_provider_load_from_data(state.provider, css.c_str(), -1, nullptr);
}

// A multi-line edit's default tab stops are 32 dialog units apart, a
// dialog unit being a quarter of the font's average character width.
constexpr int kDefaultTabStopDialogUnits = 32;

void set_default_tab_stops(GtkTextView* view, const MappedFont& font) {
    int spacing = kDefaultTabStopDialogUnits * average_char_width(font) / 4;
    PangoTabArray* tabs = pango_tab_array_new_with_positions(1, TRUE, PANGO_TAB_LEFT, spacing);
    gtk_text_view_set_tabs(view, tabs);
    pango_tab_array_free(tabs);
}

void apply_edit_style(Window& control) {
    ControlState& state = control.state;
    std::string background = css_colour(state.css_background == CLR_INVALID ? RGB(255, 255, 255) : state.css_background);
    std::string text = css_colour(state.css_text == CLR_INVALID ? RGB(0, 0, 0) : state.css_text);
    MappedFont font = control_font(control);
    // The text starts at the control's top, its baseline where Windows puts it.
    int shift = baseline_shift(font);
    if (is_multi_line(control)) {
        GtkTextView* view = GTK_TEXT_VIEW(state.text_view);
        gtk_text_view_set_left_margin(view, state.margin_left);
        gtk_text_view_set_right_margin(view, state.margin_right);
        gtk_text_view_set_top_margin(view, shift);
        set_default_tab_stops(view, font);
        set_style_sheet(control, "textview { " + font_css(font) + " } textview text { background-color: " +
                                     background + "; color: " + text + "; caret-color: " + text + "; } " +
                                     caret_style_sheet());
    } else {
        // The frame shows the margins; the entry inside scrolls.
        set_style_sheet(control, "box { background-color: " + background + "; } entry { " + font_css(font) +
                                     " padding: " + std::to_string(shift) + "px 0 0 0; background-color: " +
                                     background + "; color: " + text + "; caret-color: " + text + "; } " +
                                     caret_style_sheet());
        place_scrolling_entry(control);
    }
}

void refresh_edit_colours(Window& control) {
    ControlColours colours = ask_parent_for_colours(control, WM_CTLCOLOREDIT);
    if (colours.fill == control.state.css_background && colours.dc.text == control.state.css_text) return;
    control.state.css_background = colours.fill;
    control.state.css_text = colours.dc.text;
    apply_edit_style(control);
}

gboolean on_edit_draw(GtkWidget*, cairo_t*, gpointer data) {
    if (Window* control = control_of(data)) refresh_edit_colours(*control);
    return FALSE;
}

void on_edit_map(GtkWidget*, gpointer data) {
    if (Window* control = control_of(data)) refresh_edit_colours(*control);
}

// How many of `adding` bytes fit under the typing limit, ending on a whole character.
std::size_t bytes_that_fit(const gchar* text, std::size_t adding, std::size_t current) {
    std::size_t room = current < kTypingLimit ? kTypingLimit - current : 0;
    if (adding <= room) return adding;
    std::size_t fit = room;
    while (fit > 0 && (static_cast<unsigned char>(text[fit]) & 0xC0) == 0x80) --fit;
    return fit;
}

// Lets in what fits of a typed or pasted text: a longer one is stopped and
// its first bytes inserted again, with this handler blocked meanwhile.
template <typename Insert>
void insert_what_fits(gpointer instance, void (*handler)(), gpointer data, const gchar* text, gint length,
                      std::size_t current, Insert insert) {
    std::size_t adding = length < 0 ? std::strlen(text) : static_cast<std::size_t>(length);
    std::size_t fit = bytes_that_fit(text, adding, current);
    if (fit == adding) return;
    g_signal_stop_emission_by_name(instance, "insert-text");
    if (fit == 0) return;
    g_signal_handlers_block_by_func(instance, reinterpret_cast<gpointer>(handler), data);
    insert(static_cast<gint>(fit));
    g_signal_handlers_unblock_by_func(instance, reinterpret_cast<gpointer>(handler), data);
}

// The control a user's typing goes to; null for the layer's own changes.
Window* typed_into(gpointer data) {
    Window* control = control_of(data);
    return control != nullptr && !control->state.programmatic ? control : nullptr;
}

void on_entry_insert(GtkEditable* editable, gchar* text, gint length, gint* position, gpointer data) {
    if (typed_into(data) == nullptr) return;
    std::size_t current = std::strlen(gtk_entry_get_text(GTK_ENTRY(editable)));
    insert_what_fits(editable, G_CALLBACK(on_entry_insert), data, text, length, current,
                     [&](gint fit) { gtk_editable_insert_text(editable, text, fit, position); });
}

void on_buffer_insert(GtkTextBuffer* buffer, GtkTextIter* location, gchar* text, gint length, gpointer data) {
    Window* control = typed_into(data);
    if (control == nullptr) return;
    insert_what_fits(buffer, G_CALLBACK(on_buffer_insert), data, text, length, control->state.bytes.size(),
                     [&](gint fit) { gtk_text_buffer_insert(buffer, location, text, fit); });
}

void on_entry_changed(GtkEditable* editable, gpointer data) {
    Window* control = typed_into(data);
    if (control == nullptr) return;
    control->state.bytes = gtk_entry_get_text(GTK_ENTRY(editable));
    notify_parent(*control, EN_CHANGE);
}

std::string buffer_text(GtkTextBuffer* buffer) {
    GtkTextIter start;
    GtkTextIter end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, TRUE);
    std::string bytes = text;
    g_free(text);
    return bytes;
}

void on_buffer_changed(GtkTextBuffer* buffer, gpointer data) {
    Window* control = typed_into(data);
    if (control == nullptr) return;
    // GtkTextView keeps CR LF pairs as they were pasted; Enter inserts "\n".
    control->state.bytes = buffer_text(buffer);
    notify_parent(*control, EN_CHANGE);
}

// The caret shows at once wherever the insertion point goes, and the text
// scrolls to keep it in sight.
void on_entry_cursor_moved(GObject*, GParamSpec*, gpointer data) {
    Window* control = control_of(data);
    if (control == nullptr) return;
    place_scrolling_entry(*control);
    if (has_keyboard_focus(*control)) show_caret(control->handle);
}

void on_buffer_mark_set(GtkTextBuffer* buffer, GtkTextIter*, GtkTextMark* mark, gpointer data) {
    Window* control = control_of(data);
    if (control != nullptr && mark == gtk_text_buffer_get_insert(buffer) && has_keyboard_focus(*control)) {
        show_caret(control->handle);
    }
}

void set_edit_text(Window& control, const char* bytes) {
    ControlState& state = control.state;
    state.bytes = bytes != nullptr ? bytes : "";
    std::string shown = displayable(state.bytes);
    state.programmatic = true;
    state.undo = EditUndo{};  // a text set anew cannot be undone
    if (is_multi_line(control)) {
        GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(state.text_view));
        gtk_text_buffer_set_text(buffer, shown.data(), static_cast<gint>(shown.size()));
        // The caret goes to the start, as Windows puts it, and the text shows from its first line.
        GtkTextIter start;
        gtk_text_buffer_get_start_iter(buffer, &start);
        gtk_text_buffer_place_cursor(buffer, &start);
        scroll_to_line(state.text_view, 0);
    } else {
        gtk_entry_set_text(GTK_ENTRY(control.state.entry), shown.c_str());
        place_scrolling_entry(control);
    }
    state.programmatic = false;
}

struct Selection {
    int start;
    int end;
};

// In bytes of the shown text, as Windows counts an ANSI edit's characters.
Selection selection_of(const Window& control) {
    gint start = 0;
    gint end = 0;
    std::string text;
    if (control.state.entry != nullptr) {
        gtk_editable_get_selection_bounds(GTK_EDITABLE(control.state.entry), &start, &end);
        text = gtk_entry_get_text(GTK_ENTRY(control.state.entry));
    } else {
        GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(control.state.text_view));
        GtkTextIter from;
        GtkTextIter to;
        gtk_text_buffer_get_selection_bounds(buffer, &from, &to);
        start = gtk_text_iter_get_offset(&from);
        end = gtk_text_iter_get_offset(&to);
        text = buffer_text(buffer);
    }
    auto byte_of = [&](gint offset) {
        return static_cast<int>(g_utf8_offset_to_pointer(text.c_str(), offset) - text.c_str());
    };
    return {byte_of(start), byte_of(end)};
}

LRESULT selection_message(const Window& control, WPARAM start_out, LPARAM end_out) {
    Selection selection = selection_of(control);
    if (start_out != 0) *reinterpret_cast<DWORD*>(start_out) = static_cast<DWORD>(selection.start);
    if (end_out != 0) *reinterpret_cast<DWORD*>(end_out) = static_cast<DWORD>(selection.end);
    if (selection.start > 0xFFFF || selection.end > 0xFFFF) return -1;
    return MAKELONG(selection.start, selection.end);
}

void create_single_line_edit(Window& control) {
    control.widget = create_scrolling_entry(control);
    GtkWidget* entry = control.state.entry;
    // An entry asks a width from its character count; the layout sizes it to its text.
    gtk_entry_set_width_chars(GTK_ENTRY(entry), 0);
    gtk_entry_set_has_frame(GTK_ENTRY(entry), FALSE);
    gpointer data = control.handle;
    g_signal_connect(entry, "insert-text", G_CALLBACK(on_entry_insert), data);
    g_signal_connect(entry, "changed", G_CALLBACK(on_entry_changed), data);
    g_signal_connect(entry, "notify::cursor-position", G_CALLBACK(on_entry_cursor_moved), data);
    g_signal_connect(entry, "draw", G_CALLBACK(on_edit_draw), data);
    g_signal_connect(entry, "map", G_CALLBACK(on_edit_map), data);
}

void create_multi_line_edit(Window& control) {
    bool horizontal = (control.style & WS_HSCROLL) != 0;
    bool vertical = (control.style & WS_VSCROLL) != 0;
    GtkWidget* view = gtk_text_view_new();
    bool no_wrap = horizontal || (control.style & ES_AUTOHSCROLL) != 0;
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), no_wrap ? GTK_WRAP_NONE : GTK_WRAP_WORD_CHAR);
    gtk_text_view_set_accepts_tab(GTK_TEXT_VIEW(view), TRUE);
    control.widget = wrap_with_scroll_bars(view, control.width, control.height, horizontal, vertical);
    control.state.text_view = view;
    scroll_by_whole_lines(control.handle, view);
    gpointer data = control.handle;
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    g_signal_connect(buffer, "insert-text", G_CALLBACK(on_buffer_insert), data);
    g_signal_connect(buffer, "changed", G_CALLBACK(on_buffer_changed), data);
    g_signal_connect(buffer, "mark-set", G_CALLBACK(on_buffer_mark_set), data);
    g_signal_connect(view, "draw", G_CALLBACK(on_edit_draw), data);
    g_signal_connect(view, "map", G_CALLBACK(on_edit_map), data);
}

void set_control_font(Window& control, WPARAM font, LPARAM redraw) {
    control.font = reinterpret_cast<HFONT>(font);
    if (control.builtin == Builtin::Edit) apply_edit_style(control);
    if (redraw != 0 && control.widget != nullptr) gtk_widget_queue_draw(control.widget);
}

// ---- Buttons ----

LONG button_type(const Window& control) { return static_cast<LONG>(control.style & BS_TYPEMASK); }

bool is_radio(const Window& control) {
    LONG type = button_type(control);
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

bool is_check_box(const Window& control) {
    LONG type = button_type(control);
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX;
}

void redraw(Window& control) {
    if (control.widget != nullptr) gtk_widget_queue_draw(control.widget);
}

void set_check(Window& control, UINT check) {
    bool changed = control.state.check != check;
    control.state.check = check;
    redraw(control);
    if (changed) notify_check_changed(control);
}

// Windows unchecks the other automatic radio buttons of the group: the
// siblings between two WS_GROUP controls.
void uncheck_rest_of_group(Window& control) {
    Window* parent = find_window(control.parent);
    if (parent == nullptr) return;
    const std::vector<HWND>& siblings = parent->children;
    auto self = std::find(siblings.begin(), siblings.end(), control.handle);
    if (self == siblings.end()) return;
    auto first = self;
    while (first != siblings.begin()) {
        Window* sibling = find_window(*first);
        if (sibling != nullptr && (sibling->style & WS_GROUP) != 0) break;
        --first;
    }
    for (auto it = first; it != siblings.end(); ++it) {
        Window* sibling = find_window(*it);
        if (sibling == nullptr) continue;
        if (it != first && (sibling->style & WS_GROUP) != 0) break;
        if (sibling != &control && button_type(*sibling) == BS_AUTORADIOBUTTON &&
            sibling->builtin == Builtin::Button && sibling->state.check != BST_UNCHECKED) {
            set_check(*sibling, BST_UNCHECKED);
        }
    }
}

void click(Window& control) {
    LONG type = button_type(control);
    if (type == BS_AUTORADIOBUTTON) {
        set_check(control, BST_CHECKED);
        uncheck_rest_of_group(control);
    } else if (type == BS_AUTOCHECKBOX) {
        set_check(control, control.state.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
    } else {
        redraw(control);
    }
    notify_parent(control, BN_CLICKED);  // the control may be gone afterwards
}

void draw_label(cairo_t* cr, const Window& control, int left, int top, int right, int bottom, bool centred,
                COLORREF colour) {
    if (control.text.empty() || right <= left || bottom <= top) return;
    MappedFont font = control_font(control);
    PangoLayout* layout = text_layout(cr, font, displayable(control.text));
    PangoRectangle logical{};
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    int x = centred ? left + (right - left - logical.width) / 2 : left;
    int y = top + (bottom - top - logical.height) / 2 + baseline_shift(layout, font);
    cairo_save(cr);
    cairo_rectangle(cr, left, top, right - left, bottom - top);
    cairo_clip(cr);
    set_source_colour(cr, colour);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    g_object_unref(layout);
}

// Push buttons use the system colours whatever WM_CTLCOLORBTN returns.
void draw_push_button(cairo_t* cr, Window& control) {
    ask_parent_for_colours(control, WM_CTLCOLORBTN);
    int width = control.width;
    int height = control.height;
    bool pushed = control.state.pushed;
    draw_push_button_frame(cr, width, height, pushed);
    int shift = pushed ? 1 : 0;
    draw_label(cr, control, 2 + shift, 2 + shift, width - 2 + shift, height - 2 + shift, true, kColourButtonText);
    if (has_keyboard_focus(control)) draw_focus_rectangle(cr, width, height);
}

void draw_indicator(cairo_t* cr, const Window& control, int top) {
    if (is_radio(control)) {
        draw_radio_glyph(cr, 0, top, control.state.check == BST_CHECKED, control.state.pushed);
    } else {
        draw_check_glyph(cr, 0, top, control.state.check, control.state.pushed);
    }
}

// Radio buttons and check boxes fill their whole rectangle with the brush
// their parent returns and draw their text with the DC's colours.
void draw_choice_button(cairo_t* cr, Window& control) {
    ControlColours colours = ask_parent_for_colours(control, WM_CTLCOLORSTATIC);
    fill_area(cr, colours.fill, 0, 0, control.width, control.height);
    int top = (control.height - kGlyphCell) / 2;
    draw_indicator(cr, control, top);
    if (colours.dc.background_mode == OPAQUE && !control.text.empty()) {
        fill_area(cr, colours.dc.background, 16, 0, control.width - 16, control.height);
    }
    draw_label(cr, control, 16, 0, control.width, control.height, false, colours.dc.text);
}

gboolean on_button_draw(GtkWidget*, cairo_t* cr, gpointer data) {
    Window* control = control_of(data);
    if (control == nullptr) return FALSE;
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    if (is_radio(*control) || is_check_box(*control)) {
        draw_choice_button(cr, *control);
    } else {
        draw_push_button(cr, *control);
    }
    return TRUE;
}

bool inside(const Window& control, double x, double y) {
    return x >= 0 && y >= 0 && x < control.width && y < control.height;
}

gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
    Window* control = control_of(data);
    // A double click is two presses on a button; GTK's extra event is dropped.
    if (control == nullptr || event->button != 1 || event->type != GDK_BUTTON_PRESS) return TRUE;
    SetFocus(control->handle);  // the focus moves before the click is reported
    control->state.pushed = true;
    control->state.pressed_inside = true;
    redraw(*control);
    return TRUE;
}

gboolean on_button_motion(GtkWidget*, GdkEventMotion* event, gpointer data) {
    Window* control = control_of(data);
    if (control == nullptr || !control->state.pressed_inside) return FALSE;
    bool now_inside = inside(*control, event->x, event->y);
    if (now_inside != control->state.pushed) {
        control->state.pushed = now_inside;
        redraw(*control);
    }
    return TRUE;
}

gboolean on_button_release(GtkWidget*, GdkEventButton* event, gpointer data) {
    Window* control = control_of(data);
    if (control == nullptr || event->button != 1 || !control->state.pressed_inside) return TRUE;
    control->state.pressed_inside = false;
    bool clicked = inside(*control, event->x, event->y);
    control->state.pushed = false;
    redraw(*control);
    if (clicked) click(*control);
    return TRUE;
}

// Space clicks a focused button. Enter does not: outside a dialog Windows'
// buttons take no Enter, so it is swallowed before GTK's window would
// activate the focused widget with it.
gboolean on_button_key(GtkWidget*, GdkEventKey* event, gpointer data) {
    Window* control = control_of(data);
    if (control == nullptr) return FALSE;
    guint key = event->keyval;
    if (key == GDK_KEY_Return || key == GDK_KEY_KP_Enter || key == GDK_KEY_ISO_Enter) return TRUE;
    if (key != GDK_KEY_space) return FALSE;
    if (event->type == GDK_KEY_PRESS) {
        control->state.pushed = true;
        redraw(*control);
    } else if (control->state.pushed) {
        control->state.pushed = false;
        redraw(*control);
        click(*control);
    }
    return TRUE;
}

void create_button(Window& control) {
    GtkWidget* area = new_button_area(control.handle);
    gtk_widget_set_can_focus(area, TRUE);
    gtk_widget_add_events(area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_BUTTON1_MOTION_MASK |
                                    GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK);
    control.widget = area;
    gpointer data = control.handle;
    g_signal_connect(area, "draw", G_CALLBACK(on_button_draw), data);
    g_signal_connect(area, "button-press-event", G_CALLBACK(on_button_press), data);
    g_signal_connect(area, "button-release-event", G_CALLBACK(on_button_release), data);
    g_signal_connect(area, "motion-notify-event", G_CALLBACK(on_button_motion), data);
    g_signal_connect(area, "key-press-event", G_CALLBACK(on_button_key), data);
    g_signal_connect(area, "key-release-event", G_CALLBACK(on_button_key), data);
}

}  // namespace

MappedFont control_font(const Window& control) {
    MappedFont font = system_mapped_font();
    mapped_font_of(control.font, font);
    return font;
}

GtkWidget* input_widget(const Window& control) {
    if (control.state.text_view != nullptr) return control.state.text_view;
    return control.state.entry != nullptr ? control.state.entry : control.widget;
}

bool create_control_widget(Window& control) {
    install_shared_css();
    if (control.builtin == Builtin::Edit) {
        if (is_multi_line(control)) {
            create_multi_line_edit(control);
        } else {
            create_single_line_edit(control);
        }
        connect_edit_undo(control);
        gtk_style_context_add_class(gtk_widget_get_style_context(input_widget(control)), "win32gtk");
        use_crisp_text(input_widget(control));
        refuse_drops(input_widget(control));
        set_edit_text(control, control.text.c_str());
        apply_edit_style(control);
    } else if (control.builtin == Builtin::Button) {
        create_button(control);
    } else {
        return false;
    }
    gtk_widget_set_size_request(control.widget, control.width, control.height);
    return true;
}

LRESULT CALLBACK edit_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    Window* control = find_window(hwnd);
    if (control == nullptr) return 0;
    ControlState& state = control->state;
    switch (message) {
    case WM_SETTEXT:
        set_edit_text(*control, reinterpret_cast<const char*>(lparam));
        // Windows notifies a change of a single-line edit's text, not of a multi-line one.
        if (!is_multi_line(*control)) notify_parent(*control, EN_CHANGE);
        return TRUE;
    case WM_GETTEXT: return copy_text(state.bytes, wparam, lparam);
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(state.bytes.size());
    case WM_SETFONT: set_control_font(*control, wparam, lparam); return 0;
    case EM_SETMARGINS:
        if ((wparam & EC_LEFTMARGIN) != 0) state.margin_left = LOWORD(lparam);
        if ((wparam & EC_RIGHTMARGIN) != 0) state.margin_right = HIWORD(lparam);
        apply_edit_style(*control);
        return 0;
    case EM_GETMARGINS: return MAKELONG(state.margin_left, state.margin_right);
    case EM_UNDO: return undo_edit(*control) ? TRUE : FALSE;
    case EM_CANUNDO: return state.undo.can_undo ? TRUE : FALSE;
    case EM_GETSEL: return selection_message(*control, wparam, lparam);
    case WM_SETFOCUS:
        show_caret(hwnd);
        notify_parent(*control, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        remove_caret(hwnd);
        notify_parent(*control, EN_KILLFOCUS);
        return 0;
    default: return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}

LRESULT CALLBACK button_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    Window* control = find_window(hwnd);
    if (control == nullptr) return 0;
    ControlState& state = control->state;
    switch (message) {
    case BM_GETCHECK: return state.check;
    case BM_SETCHECK:
        // Changes the state only: no BN_CLICKED, so handlers that set other buttons do not recurse.
        if (is_radio(*control) || is_check_box(*control)) {
            set_check(*control, static_cast<UINT>(wparam) & (BST_CHECKED | BST_INDETERMINATE));
        }
        return 0;
    case BM_GETSTATE:
        return static_cast<LRESULT>(state.check | (state.pushed ? BST_PUSHED : 0u) |
                                    (has_keyboard_focus(*control) ? BST_FOCUS : 0u));
    case BM_SETSTATE:
        state.pushed = wparam != 0;
        redraw(*control);
        return 0;
    case BM_CLICK:
        SetFocus(hwnd);
        click(*control);
        return 0;
    case WM_SETFOCUS: redraw(*control); return 0;
    case WM_KILLFOCUS:
        // A Space held down when the focus leaves clicks nothing.
        state.pushed = false;
        redraw(*control);
        return 0;
    case WM_SETTEXT:
        control->text = lparam != 0 ? reinterpret_cast<const char*>(lparam) : "";
        redraw(*control);
        return TRUE;
    case WM_SETFONT: set_control_font(*control, wparam, lparam); return 0;
    default: return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}

}  // namespace w32
