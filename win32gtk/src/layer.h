#pragma once
// What the layer's areas share with each other; never seen by the program.
#include <gtk/gtk.h>
#include <windows.h>

#include <string>
#include <vector>

namespace w32 {

// GTK is started on first use; false when there is no display.
bool ensure_gtk();

// ---- Windows (windows_messages.cpp) -------------------------------------
enum class Builtin { None, Edit, Button, FolderDialog };

// An edit's one-level undo: the last change, in characters of its text.
struct EditUndo {
    bool can_undo = false;
    int position = 0;      // where the change starts
    int inserted = 0;      // characters it put in from there
    std::string deleted;   // the text it took out there
    bool applying = false; // an undo is changing the text
};

struct ControlState {
    std::string bytes;             // the text exactly as set or typed
    bool programmatic = false;     // a change made by the layer, not the user
    int margin_left = 0;
    int margin_right = 0;
    COLORREF css_background = CLR_INVALID;  // colours last applied to the widget
    COLORREF css_text = CLR_INVALID;
    std::string css;               // the widget's current style sheet
    GtkCssProvider* provider = nullptr;
    GtkWidget* text_view = nullptr;  // multi-line edits
    GtkWidget* entry = nullptr;      // single-line edits, in a scrolling layout
    GtkWidget* scroll_layout = nullptr;
    int scroll = 0;                  // pixels of text scrolled out on the left
    UINT check = BST_UNCHECKED;
    bool pushed = false;
    bool pressed_inside = false;
    EditUndo undo;
};

struct Window {
    HWND handle = nullptr;
    Builtin builtin = Builtin::None;
    WNDPROC proc = nullptr;
    UINT class_style = 0;
    HBRUSH background = nullptr;
    HICON icon = nullptr;
    HICON icon_small = nullptr;
    DWORD style = 0;
    DWORD ex_style = 0;
    HWND parent = nullptr;
    HMENU id = nullptr;
    int x = 0;  // top-level: screen position of the window; child: parent's client coordinates
    int y = 0;
    int width = 0;
    int height = 0;
    std::string text;
    bool visible = false;
    bool size_sent = false;  // WM_SIZE, on the first show
    bool destroyed = false;
    std::vector<HWND> children;  // siblings' order, top first
    HFONT font = nullptr;
    // Top-level windows.
    GtkWidget* gtk_window = nullptr;
    GtkWidget* fixed = nullptr;
    cairo_surface_t* backing = nullptr;
    cairo_region_t* update = nullptr;  // window coordinates
    bool erase_pending = false;
    // Children: the widget placed in the parent's container.
    GtkWidget* widget = nullptr;
    ControlState state;  // an edit's or a button's own
    void* dialog = nullptr;  // the folder chooser behind a dialog window
};

Window* find_window(HWND hwnd);
Window* top_level_of(Window* window);
int border_width(const Window& window);  // one for a bordered top-level window
LRESULT call_proc(Window& window, UINT message, WPARAM wparam, LPARAM lparam);
// Creates a record for a window the layer runs itself (the folder chooser).
HWND create_internal_window(WNDPROC proc, GtkWidget* gtk_window);
void destroy_internal_window(HWND hwnd);
void wake_message_loop();
// Modal loops of the layer (message boxes, the folder chooser) keep
// delivering posted messages and paints while they run.
void enter_modal_loop();
void leave_modal_loop();
// Delivers posted messages and paints now; false when there was none.
bool deliver_pending_messages();
void free_retired_windows();

// The top-level windows the layer made for the program, in creation order.
std::vector<HWND> top_level_windows();

// ---- Waiting input (waiting_input.cpp) ------------------------------------
// For a program busy inside a message: reads what the X server has sent
// without dispatching any of it. GDK translates each event, answering the
// window manager's pings on the way, and every event goes back in its order,
// for GTK to dispatch once the program returns; windows uncovered meanwhile
// are drawn again from what they hold. The first waiting input event for a
// layer window (of `filter`'s top-level window, when not null) whose message
// is in [first, last] (both 0: any) is told in `found`; with `remove`, every
// such event is dropped, not only the first.
bool peek_waiting_input(HWND filter, UINT first, UINT last, bool remove, MSG& found);

// ---- X11 (x11_cursor.cpp, apart: Xlib's names clash with the layer's) ------
// Gives a native GDK window its own X cursor, which the X server shows
// over it at once.
void set_native_cursor(GdkWindow* window, GdkCursor* cursor);

// ---- Dropped files (dropped_files.cpp) -------------------------------------
// Posts WM_DROPFILES to a window that accepts files, with the local files of
// a text/uri-list; false, posting nothing, for a list with anything else.
bool post_dropped_uri_list(HWND window, const std::string& uri_list);
// An edit takes no drop until DragAcceptFiles, as on Windows; GTK's own
// widgets would take text.
void refuse_drops(GtkWidget* widget);

// ---- Window events (window_events.cpp) -----------------------------------
// Turns GTK's pointer, activation, Alt+F4, close and move events on a
// top-level window into messages.
void connect_window_events(Window& window);
// A key message's context bit: Alt is held down.
constexpr LPARAM kAltDownBit = LPARAM{1} << 29;

// ---- Focus and activation (focus.cpp) -------------------------------------
// Makes a top-level window the active one; the window losing activation gets
// WM_NCACTIVATE and WM_ACTIVATE first. Nothing when it already is.
void activate_window(HWND window);
// The active window loses activation to something outside the layer (a
// dialog, another program), and its focused window loses the focus.
void deactivate_window(HWND window);
// GTK moved its focus widget (the user clicked into an edit): the layer's
// focus follows with WM_KILLFOCUS and WM_SETFOCUS.
void follow_gtk_focus(Window& top, GtkWidget* widget);
// A window being destroyed keeps neither the focus nor the activation.
void forget_focus(HWND window);
// Whether the window has the keyboard focus, as GetFocus tells it.
bool has_keyboard_focus(const Window& window);

// ---- Controls (controls.cpp) ----------------------------------------------
LRESULT CALLBACK edit_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK button_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// Builds the GTK widget of an EDIT or BUTTON child; false when it cannot.
bool create_control_widget(Window& window);
// The widget that takes the keyboard: an edit's entry or text view, else the
// control's own widget.
GtkWidget* input_widget(const Window& control);

// ---- Accessibility (accessible_controls.cpp) --------------------------------
// A button's drawing area, reported to screen readers with the button's
// role, name, checked state and click action.
GtkWidget* new_button_area(HWND control);
// A drawn scroll bar's area, reported as a scroll bar over `adjustment`.
GtkWidget* new_scroll_bar_area(GtkAdjustment* adjustment, bool vertical);
// A scrolled window whose accessible lists its child and not GTK's bars.
GtkWidget* new_plain_scrolled_window();
// Tells screen readers that a radio button's or check box's state changed.
void notify_check_changed(Window& control);
// The name screen readers speak for a control: its input widget's.
void set_accessible_name(Window& control, const char* utf8);

// ---- Edit undo (edit_undo.cpp) ---------------------------------------------
// Records the user's changes of an edit's entry or text view, and undoes
// the last one on Ctrl+Z.
void connect_edit_undo(Window& control);
// Undoes the last change, or redoes it after an undo, and selects the text
// put back; false when there is nothing to undo.
bool undo_edit(Window& control);

// ---- Single-line edits (single_line_scroll.cpp) ---------------------------
// The frame of a single-line edit with its entry inside (state.entry).
GtkWidget* create_scrolling_entry(Window& control);
// Keeps the margins and scrolls the text as ES_AUTOHSCROLL does after the
// text, the insertion point or the margins changed.
void place_scrolling_entry(Window& control);

// ---- Caret (caret.cpp) ------------------------------------------------------
// Shows the caret of an edit taking the focus, or whose insertion point moved,
// and starts it blinking at the system rate; remove_caret stops it when the
// edit loses the focus.
void show_caret(HWND edit);
void remove_caret(HWND edit);
// The style rule that hides a caret between blinks, for an edit's own style
// sheet, where it outweighs the rule that gives the caret the text's colour.
const char* caret_style_sheet();

// ---- Painting (painting.cpp) ----------------------------------------------
void set_source_colour(cairo_t* cr, COLORREF colour);
// Fills a rectangle in one colour; an empty or negative size draws nothing.
void fill_area(cairo_t* cr, COLORREF colour, double x, double y, double width, double height);
void create_backing(Window& window);
void release_backing(Window& window);
bool needs_paint(const Window& window);
void invalidate_whole(Window& window, bool erase);
// A device context for a control's colour request: defaults, draws nothing.
HDC create_control_dc(HWND control);
void release_control_dc(HDC dc);
struct DcColours {
    COLORREF text;
    COLORREF background;
    int background_mode;
};
DcColours dc_colours(HDC dc);
// The colour of a brush, or false for a null or unknown brush.
bool brush_colour(HGDIOBJ brush, COLORREF& colour);
HBRUSH system_brush(COLORREF colour);

// ---- System colours ---------------------------------------------------------
// The classic colours as Wine's default scheme sets them, since the window's
// look is held against the Windows build under Wine. They are the layer's own,
// so no desktop theme reaches the controls.
constexpr COLORREF kColourFace = RGB(245, 245, 245);         // COLOR_BTNFACE
constexpr COLORREF kColourHighlight = RGB(255, 255, 255);    // COLOR_BTNHIGHLIGHT
constexpr COLORREF kColourLight = RGB(227, 227, 227);        // COLOR_3DLIGHT
constexpr COLORREF kColourShadow = RGB(166, 166, 166);       // COLOR_BTNSHADOW
constexpr COLORREF kColourDarkShadow = RGB(106, 106, 106);   // COLOR_3DDKSHADOW
constexpr COLORREF kColourWindow = RGB(255, 255, 255);       // COLOR_WINDOW
constexpr COLORREF kColourWindowText = RGB(0, 0, 0);         // COLOR_WINDOWTEXT
constexpr COLORREF kColourButtonText = RGB(0, 0, 0);         // COLOR_BTNTEXT
// A thin window border as WM_NCACTIVATE paints it; Wine's scheme draws it
// alike in both states.
constexpr COLORREF kColourActiveBorder = RGB(158, 158, 158);
constexpr COLORREF kColourInactiveBorder = RGB(158, 158, 158);

// ---- Classic buttons (classic_buttons.cpp) ------------------------------------
// The BUTTON class as Windows draws it without visual styles, in the
// control's own coordinates. The caller draws a push button's label, shifted
// by one pixel right and down while pushed, before the focus rectangle.
void draw_push_button_frame(cairo_t* cr, int width, int height, bool pushed);
void draw_focus_rectangle(cairo_t* cr, int width, int height);
// The 13 by 13 cell of a radio button's ring or a check box's box, its top-left corner at (left, top).
void draw_radio_glyph(cairo_t* cr, int left, int top, bool checked, bool pushed);
void draw_check_glyph(cairo_t* cr, int left, int top, UINT check, bool pushed);
constexpr int kGlyphCell = 13;

// ---- Scroll bars (scroll_bars.cpp) ------------------------------------------------
constexpr int kScrollBarSize = 17;  // SM_CXVSCROLL and SM_CYHSCROLL
// Puts a scrollable widget (a text view) of a control's size, less its bars,
// in a container with the bars asked for; the layer draws them, so they look
// the same under every theme. Returns the container.
GtkWidget* wrap_with_scroll_bars(GtkWidget* view, int width, int height, bool horizontal, bool vertical);

// ---- Whole-line scrolling (line_scroll.cpp) ----------------------------------
// A multi-line edit's text view scrolls vertically by whole lines, its
// caret kept within the whole lines that fit.
// Call once the view is in its scrolled window.
void scroll_by_whole_lines(HWND control, GtkWidget* view);
struct LineSpan {
    int first;  // the line at the top
    int lines;  // lines of text
    int fit;    // whole lines the view shows
};
// False for a view that does not scroll by lines.
bool line_span(GtkWidget* view, LineSpan& span);
// Puts `first` (kept in range) at the top, or moves the top by `lines`,
// wherever the caret is.
void scroll_to_line(GtkWidget* view, int first);
void scroll_lines(GtkWidget* view, int lines);
constexpr int kWheelLines = 3;  // a wheel notch

// ---- Fonts (fonts.cpp) ------------------------------------------------------
// What the layer draws a Windows font with: the family, size and style a
// font request maps to.
struct MappedFont {
    std::string family = "Sans";
    int pixel_size = 11;  // of the em square
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strike_out = false;
    int ascent = 0;  // the Windows face's, from the cell's top to the baseline; 0: the face's own
};
MappedFont system_mapped_font();
MappedFont map_font_request(int height, int weight, bool italic, bool underline, bool strike_out,
                            DWORD pitch_and_family, LPCSTR face);
PangoFontDescription* font_description(const MappedFont& font);
std::string font_css(const MappedFont& font);
// Pango layout for TextOutA: crisp, unhinted-antialiasing off.
PangoLayout* text_layout(cairo_t* cr, const MappedFont& font, const std::string& utf8);
// The same crisp rendering for a widget's own text (edits).
void use_crisp_text(GtkWidget* widget);
// How far below the layout's top its text goes so that its baseline sits
// where the Windows face's would; 0 when the face's own is kept.
int baseline_shift(PangoLayout* layout, const MappedFont& font);
int baseline_shift(const MappedFont& font);
// The average character width Windows derives dialog units from.
int average_char_width(const MappedFont& font);
bool mapped_font_of(HGDIOBJ font, MappedFont& mapped);
// A control's font: the one WM_SETFONT gave it, else the system font (controls.cpp).
MappedFont control_font(const Window& control);

// ---- Resources (resources.cpp) ----------------------------------------------
GdkPixbuf* icon_pixbuf(HICON icon);

// ---- Text bytes -----------------------------------------------------------
// What GTK can show of a byte string: itself when valid UTF-8, else with
// replacement characters.
std::string displayable(const char* bytes, std::size_t length);
inline std::string displayable(const std::string& bytes) {
    return displayable(bytes.data(), bytes.size());
}
// WM_GETTEXT's copy: at most capacity - 1 bytes and a terminator.
LRESULT copy_text(const std::string& text, WPARAM capacity, LPARAM buffer);

// ---- Registered GDI-like objects (painting.cpp) -------------------------------
enum class ObjectKind { Pen, Brush, Font, Icon, Cursor };
HGDIOBJ register_object_icon(GdkPixbuf* pixbuf);  // takes the reference
HCURSOR arrow_cursor();
HCURSOR wait_cursor();

}  // namespace w32
