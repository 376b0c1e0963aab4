// GDI on cairo. Each top-level window keeps a backing image that GTK shows
// beneath the child widgets; device contexts draw into it without
// antialiasing, so a one-pixel line is one pixel. Pens, brushes, fonts and
// icons are records behind opaque handles.
#include <algorithm>
#include <map>

#include "layer.h"
#include "layer_events.h"

namespace w32 {
namespace {

// One record serves the different object kinds, told apart by kind: colour matters to pens and
// brushes, width to pens, font to fonts and pixbuf to icons. Code that gets a handle must check
// kind before it reads the rest.
struct GdiObject {
    ObjectKind kind = ObjectKind::Pen;
    // DeleteObject reports success for such an object but keeps the record, so handles held in the
    // stock tables stay valid.
    bool stock = false;
    bool null_object = false;  // NULL_PEN, NULL_BRUSH
    COLORREF colour = 0;
    int width = 1;
    MappedFont font;
    // The record owns one reference, which DeleteObject drops.
    GdkPixbuf* pixbuf = nullptr;
};

// The part of a context that SaveDC copies and RestoreDC brings back. Pens, brushes and fonts are
// held as handles and looked up at each use, but clip is an owned region: copying the struct
// copies only the pointer, so a second DcState needs its own cairo_region_copy.
struct DcState {
    HGDIOBJ pen = nullptr;
    HGDIOBJ brush = nullptr;
    HGDIOBJ font = nullptr;
    COLORREF text = RGB(0, 0, 0);
    COLORREF background = RGB(255, 255, 255);
    int background_mode = OPAQUE;
    cairo_region_t* clip = nullptr;  // device (window) coordinates
};

// Drawing uses two coordinate systems: the program passes logical ones, while the clip is in
// window ones. Adding the origin turns the first into the second, so with origin 2, logical x 10
// is window x 12.
struct DeviceContext {
    HWND window = nullptr;
    int origin_x = 0;  // logical (0, 0) in window coordinates
    int origin_y = 0;
    bool draws = false;   // false for controls: colour requests only
    bool counted = true;  // made by the program, not by the layer
    DcState current;
    // Each entry owns its clip region, which must be destroyed when the entry is dropped without
    // being restored.
    std::vector<DcState> saved;
};

// Objects and contexts live in maps, so a pointer to a record stays valid while others are added,
// until that record itself is erased.
struct PaintingState {
    std::map<HGDIOBJ, GdiObject> objects;
    std::map<HDC, DeviceContext> contexts;
    // Object handles reach 0x30000 after 16384 objects and may then equal context handles. That
    // does no harm, as each sort is looked up in its own map.
    std::uintptr_t next_object = 0x20000;
    std::uintptr_t next_context = 0x30000;
    std::map<int, HGDIOBJ> stock;
    std::map<COLORREF, HBRUSH> system_brushes;
    HCURSOR arrow = nullptr;
    HCURSOR wait = nullptr;
};

PaintingState state;

// Handles are counters and not addresses: they rise by 4 and are not given out again after
// deletion, so a stale handle finds nothing instead of a newer object.
HGDIOBJ add_object(const GdiObject& object) {
    HGDIOBJ handle = reinterpret_cast<HGDIOBJ>(state.next_object);
    state.next_object += 4;
    state.objects[handle] = object;
    return handle;
}

GdiObject* find_object(HGDIOBJ handle) {
    auto found = state.objects.find(handle);
    return found != state.objects.end() ? &found->second : nullptr;
}

DeviceContext* find_context(HDC dc) {
    auto found = state.contexts.find(dc);
    return found != state.contexts.end() ? &found->second : nullptr;
}

GdiObject stock_object(ObjectKind kind, COLORREF colour, bool null_object) {
    GdiObject object;
    object.kind = kind;
    object.stock = true;
    object.colour = colour;
    object.null_object = null_object;
    return object;
}

// Runs on first use, and a filled table marks it as done. Fonts are thus mapped when a stock
// object is first asked for, not while static objects are being set up.
void make_stock_objects() {
    if (!state.stock.empty()) return;
    state.stock[WHITE_BRUSH] = add_object(stock_object(ObjectKind::Brush, RGB(255, 255, 255), false));
    state.stock[LTGRAY_BRUSH] = add_object(stock_object(ObjectKind::Brush, RGB(192, 192, 192), false));
    state.stock[GRAY_BRUSH] = add_object(stock_object(ObjectKind::Brush, RGB(128, 128, 128), false));
    state.stock[DKGRAY_BRUSH] = add_object(stock_object(ObjectKind::Brush, RGB(64, 64, 64), false));
    state.stock[BLACK_BRUSH] = add_object(stock_object(ObjectKind::Brush, RGB(0, 0, 0), false));
    state.stock[NULL_BRUSH] = add_object(stock_object(ObjectKind::Brush, 0, true));
    state.stock[WHITE_PEN] = add_object(stock_object(ObjectKind::Pen, RGB(255, 255, 255), false));
    state.stock[BLACK_PEN] = add_object(stock_object(ObjectKind::Pen, RGB(0, 0, 0), false));
    state.stock[NULL_PEN] = add_object(stock_object(ObjectKind::Pen, 0, true));
    GdiObject system_font = stock_object(ObjectKind::Font, 0, false);
    system_font.font = system_mapped_font();
    state.stock[SYSTEM_FONT] = add_object(system_font);
    GdiObject gui_font = stock_object(ObjectKind::Font, 0, false);
    gui_font.font = map_font_request(0, FW_NORMAL, false, false, false, FF_SWISS, "MS Shell Dlg");
    state.stock[DEFAULT_GUI_FONT] = add_object(gui_font);
}

// An id that was not put in the table gives null.
HGDIOBJ stock(int id) {
    make_stock_objects();
    auto found = state.stock.find(id);
    return found != state.stock.end() ? found->second : nullptr;
}

// Pens, brushes and fonts the program makes; icons and stock objects are the layer's.
bool made_by_program(ObjectKind kind) {
    return kind == ObjectKind::Pen || kind == ObjectKind::Brush || kind == ObjectKind::Font;
}

// The observer hears of the object before its handle exists. Stock objects, icons and cursors go
// straight to add_object and so are not reported.
HGDIOBJ create_counted(const GdiObject& object) {
    if (made_by_program(object.kind)) tell({.kind = LayerEvent::ObjectCreated, .object = object.kind});
    return add_object(object);
}

// Takes over clip without copying it; the caller must not destroy it afterwards.
DcState fresh_state(cairo_region_t* clip) {
    DcState fresh;
    fresh.pen = stock(BLACK_PEN);
    fresh.brush = stock(WHITE_BRUSH);
    fresh.font = stock(SYSTEM_FONT);
    fresh.clip = clip;
    return fresh;
}

// Negative sizes become 0, which gives an empty region. The caller owns the result.
cairo_region_t* rectangle_region(int x, int y, int width, int height) {
    cairo_rectangle_int_t area{x, y, std::max(width, 0), std::max(height, 0)};
    return cairo_region_create_rectangle(&area);
}

// Window coordinates of the area inside the border: a window 200 wide with a border of 2 gives x 2
// and width 196. Adding x and y to a client position therefore gives a window position.
cairo_rectangle_int_t client_area(const Window& window) {
    int border = border_width(window);
    return {border, border, window.width - 2 * border, window.height - 2 * border};
}

// Owns clip from here on, through the context's current state, until destroy_context. Only counted
// contexts are reported, both here and on release, so that the observer's two tallies match.
HDC add_context(HWND window, int origin_x, int origin_y, bool draws, cairo_region_t* clip, bool counted) {
    HDC handle = reinterpret_cast<HDC>(state.next_context);
    state.next_context += 4;
    DeviceContext& dc = state.contexts[handle];
    dc.window = window;
    dc.origin_x = origin_x;
    dc.origin_y = origin_y;
    dc.draws = draws;
    dc.counted = counted;
    dc.current = fresh_state(clip);
    if (counted) tell({LayerEvent::ContextCreated});
    return handle;
}

// A window that draws into its own backing image; controls do not.
Window* drawing_window(HWND hwnd) {
    Window* window = find_window(hwnd);
    return window != nullptr && window->backing != nullptr ? window : nullptr;
}

// Gives a window without a backing image a working handle: colours and objects can be set, while
// drawing calls succeed and paint nothing. The clip is empty but not null, because SaveDC and
// ExcludeClipRect use it without a check.
HDC non_drawing_context(HWND hwnd) { return add_context(hwnd, 0, 0, false, rectangle_region(0, 0, 0, 0), true); }

// Opens drawing on the context's window, clipped and in logical coordinates.
cairo_t* begin_drawing(DeviceContext& dc) {
    // Told before the window is looked up, so calls on non-drawing contexts count too.
    tell({LayerEvent::DrawingCall});
    Window* window = dc.draws ? drawing_window(dc.window) : nullptr;
    // Null means there is nothing to draw on, not that the call failed; the drawing functions then
    // report success. After any other result the caller must call end_drawing.
    if (window == nullptr) return nullptr;
    cairo_t* cr = cairo_create(window->backing);
    int count = cairo_region_num_rectangles(dc.current.clip);
    for (int i = 0; i < count; ++i) {
        cairo_rectangle_int_t area{};
        cairo_region_get_rectangle(dc.current.clip, i, &area);
        cairo_rectangle(cr, area.x, area.y, area.width, area.height);
    }
    // An empty region adds no rectangles to the path. A zero-sized one is put there so that the
    // clip lets nothing through.
    if (count == 0) cairo_rectangle(cr, 0, 0, 0, 0);
    // The clip is in window coordinates, so it has to be set before the translation. Swapped
    // round, the origin would be added to it a second time.
    cairo_clip(cr);
    cairo_translate(cr, dc.origin_x, dc.origin_y);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    return cr;
}

// Drawing changed only the backing image; the queued redraw makes GTK run draw_backing, which
// copies it to the screen.
void end_drawing(DeviceContext& dc, cairo_t* cr) {
    cairo_destroy(cr);
    Window* window = drawing_window(dc.window);
    if (window != nullptr && window->fixed != nullptr) gtk_widget_queue_draw(window->fixed);
}

// Null for NULL_PEN, for a PS_NULL pen and for a handle that is no longer known, so callers need a
// single test to leave the outline out.
const GdiObject* visible_pen(const DcState& current) {
    const GdiObject* pen = find_object(current.pen);
    return pen != nullptr && !pen->null_object ? pen : nullptr;
}

const GdiObject* visible_brush(const DcState& current) {
    const GdiObject* brush = find_object(current.brush);
    return brush != nullptr && !brush->null_object ? brush : nullptr;
}

// Strokes the current path and uses it up; a caller that also fills must fill first and preserve
// the path.
void stroke_with(cairo_t* cr, const GdiObject& pen) {
    set_source_colour(cr, pen.colour);
    cairo_set_line_width(cr, pen.width);
    cairo_stroke(cr);
}

int region_type(const cairo_region_t* region) {
    if (cairo_region_is_empty(region)) return NULLREGION;
    return cairo_region_num_rectangles(region) == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Frees the clips of the current state and of each level still saved, so a program may release a
// context without matching its SaveDC calls. The window may already be gone, in which case only
// the redraw is left out.
void destroy_context(HDC handle) {
    DeviceContext* dc = find_context(handle);
    if (dc == nullptr) return;
    cairo_region_destroy(dc->current.clip);
    for (DcState& saved : dc->saved) cairo_region_destroy(saved.clip);
    if (dc->counted) tell({LayerEvent::ContextReleased});
    if (Window* window = drawing_window(dc->window); window != nullptr && window->fixed != nullptr) {
        gtk_widget_queue_draw(window->fixed);
    }
    state.contexts.erase(handle);
}

// Lets DeleteObject refuse an object in use: a context holds only the handle, and its drawing
// calls would otherwise find no record behind it.
bool selected_anywhere(HGDIOBJ handle) {
    for (const auto& [dc_handle, dc] : state.contexts) {
        if (dc.current.pen == handle || dc.current.brush == handle || dc.current.font == handle) return true;
    }
    return false;
}

gboolean draw_backing(GtkWidget*, cairo_t* cr, gpointer data) {
    // Showing the kept image again never asks the program to paint.
    Window* window = find_window(static_cast<HWND>(data));
    if (window != nullptr && window->backing != nullptr) {
        cairo_set_source_surface(cr, window->backing, 0, 0);
        // At a GDK scale above 1 the image is stretched; its edge pixels are
        // stretched too, where the window's themed background would blend in.
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_paint(cr);
    }
    return FALSE;  // the child controls draw on top
}

}  // namespace

// ---- Shared with the other areas ----

void set_source_colour(cairo_t* cr, COLORREF colour) {
    cairo_set_source_rgb(cr, GetRValue(colour) / 255.0, GetGValue(colour) / 255.0, GetBValue(colour) / 255.0);
}

// Takes doubles and draws nothing for an empty or negative size, so callers may subtract borders
// without checking first.
void fill_area(cairo_t* cr, COLORREF colour, double x, double y, double width, double height) {
    if (width <= 0 || height <= 0) return;
    set_source_colour(cr, colour);
    cairo_rectangle(cr, x, y, width, height);
    cairo_fill(cr);
}

// The image has the window's full size, border included, and at least one pixel each way. The
// update region starts empty, so the window needs no paint until something invalidates it.
void create_backing(Window& window) {
    window.backing = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(window.width, 1),
                                                std::max(window.height, 1));
    COLORREF colour = RGB(255, 255, 255);
    // Leaves colour as it was when the background is not a visible brush, so white remains.
    brush_colour(window.background, colour);
    cairo_t* cr = cairo_create(window.backing);
    set_source_colour(cr, colour);
    cairo_paint(cr);
    cairo_destroy(cr);
    window.update = cairo_region_create();
    g_signal_connect(window.fixed, "draw", G_CALLBACK(draw_backing), window.handle);
}

// The pointers are cleared because the rest of the code tests them: drawing_window then returns
// null, contexts still open draw nothing, and a second call does nothing.
void release_backing(Window& window) {
    if (window.backing != nullptr) cairo_surface_destroy(window.backing);
    if (window.update != nullptr) cairo_region_destroy(window.update);
    window.backing = nullptr;
    window.update = nullptr;
}

// A hidden window keeps its update region, so what was invalidated meanwhile is painted once it is
// visible.
bool needs_paint(const Window& window) {
    return window.visible && window.update != nullptr && !cairo_region_is_empty(window.update);
}

void invalidate_whole(Window& window, bool erase) {
    if (window.update == nullptr) return;
    cairo_rectangle_int_t client = client_area(window);
    cairo_region_union_rectangle(window.update, &client);
    // An erase request sticks until BeginPaint serves it; a later call without erase must not
    // cancel it.
    window.erase_pending = window.erase_pending || erase;
}

// A context through which a program can set a control's colours. What SetTextColor, SetBkColor and
// SetBkMode store is read back with dc_colours, which must happen before release_control_dc, since
// an unknown handle gives the defaults. It is not counted, so the observer does not see it.
HDC create_control_dc(HWND control) {
    return add_context(control, 0, 0, false, rectangle_region(0, 0, 0, 0), false);
}

void release_control_dc(HDC dc) { destroy_context(dc); }

DcColours dc_colours(HDC handle) {
    DeviceContext* dc = find_context(handle);
    if (dc == nullptr) return {RGB(0, 0, 0), RGB(255, 255, 255), OPAQUE};
    return {dc->current.text, dc->current.background, dc->current.background_mode};
}

// On false, colour is untouched, so callers can set a fallback beforehand. A null brush counts as
// having no colour.
bool brush_colour(HGDIOBJ brush, COLORREF& colour) {
    const GdiObject* object = find_object(brush);
    if (object == nullptr || object->kind != ObjectKind::Brush || object->null_object) return false;
    colour = object->colour;
    return true;
}

// One brush is kept for each colour, so repeated requests return the same handle and add no
// records. It is marked as stock so that DeleteObject cannot remove it from under this table.
HBRUSH system_brush(COLORREF colour) {
    auto found = state.system_brushes.find(colour);
    if (found != state.system_brushes.end()) return found->second;
    HBRUSH brush = static_cast<HBRUSH>(add_object(stock_object(ObjectKind::Brush, colour, false)));
    state.system_brushes[colour] = brush;
    return brush;
}

// On false, mapped keeps what the caller put there; TextOutA relies on this for its fallback font.
bool mapped_font_of(HGDIOBJ font, MappedFont& mapped) {
    const GdiObject* object = find_object(font);
    if (object == nullptr || object->kind != ObjectKind::Font) return false;
    mapped = object->font;
    return true;
}

// Takes over the caller's reference to pixbuf, which DeleteObject later drops.
HGDIOBJ register_object_icon(GdkPixbuf* pixbuf) {
    GdiObject icon;
    icon.kind = ObjectKind::Icon;
    icon.pixbuf = pixbuf;
    return add_object(icon);
}

GdkPixbuf* icon_pixbuf(HICON icon) {
    const GdiObject* object = find_object(icon);
    return object != nullptr && object->kind == ObjectKind::Icon ? object->pixbuf : nullptr;
}

namespace {

// kept refers to a field of the shared state, so the first call fills it and later calls return
// the same handle.
HCURSOR system_cursor(HCURSOR& kept) {
    if (kept == nullptr) {
        GdiObject cursor;
        cursor.kind = ObjectKind::Cursor;
        cursor.stock = true;
        kept = static_cast<HCURSOR>(add_object(cursor));
    }
    return kept;
}

}  // namespace

HCURSOR arrow_cursor() { return system_cursor(state.arrow); }

HCURSOR wait_cursor() { return system_cursor(state.wait); }

}  // namespace w32

using namespace w32;

// ---- Invalidation and device contexts ----

BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    Window* window = find_window(hwnd);
    if (window == nullptr) return FALSE;
    // A window without an update region is redrawn by GTK itself, so rect and erase play no part.
    if (window->update == nullptr) {
        if (window->widget != nullptr) gtk_widget_queue_draw(window->widget);
        return TRUE;
    }
    cairo_rectangle_int_t client = client_area(*window);
    cairo_region_t* area = cairo_region_create_rectangle(&client);
    if (rect != nullptr) {
        // rect is in client coordinates. With a border of 2, the rectangle 10, 10, 50, 30 becomes
        // x 12, y 12, width 40, height 20, and is then cut to the client area.
        cairo_rectangle_int_t asked{rect->left + client.x, rect->top + client.y, rect->right - rect->left,
                                    rect->bottom - rect->top};
        // An empty or reversed rectangle adds nothing to the region, yet the call still succeeds
        // and still records the erase request.
        if (asked.width <= 0 || asked.height <= 0) asked = {0, 0, 0, 0};
        cairo_region_intersect_rectangle(area, &asked);
    }
    cairo_region_union(window->update, area);
    cairo_region_destroy(area);
    window->erase_pending = window->erase_pending || erase != FALSE;
    wake_message_loop();
    return TRUE;
}

BOOL WINAPI ValidateRect(HWND hwnd, const RECT* rect) {
    Window* window = find_window(hwnd);
    if (window == nullptr || window->update == nullptr) return window != nullptr;
    // No rectangle means the whole window is valid, so the region is replaced by an empty one.
    if (rect == nullptr) {
        cairo_region_destroy(window->update);
        window->update = cairo_region_create();
        return TRUE;
    }
    int border = border_width(*window);
    cairo_rectangle_int_t area{rect->left + border, rect->top + border, rect->right - rect->left,
                               rect->bottom - rect->top};
    if (area.width > 0 && area.height > 0) cairo_region_subtract_rectangle(window->update, &area);
    return TRUE;
}

HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT paint) {
    Window* window = find_window(hwnd);
    if (window == nullptr || paint == nullptr) return nullptr;
    *paint = PAINTSTRUCT{};
    if (window->backing == nullptr) {
        paint->hdc = non_drawing_context(hwnd);
        return paint->hdc;
    }
    cairo_rectangle_int_t client = client_area(*window);
    // The clip is a copy, since the update region itself is destroyed below while the context
    // lives on until EndPaint.
    cairo_region_t* clip = cairo_region_copy(window->update);
    cairo_region_intersect_rectangle(clip, &client);
    cairo_rectangle_int_t box{};
    cairo_region_get_extents(clip, &box);
    // Back from window to client coordinates, with right and bottom exclusive: a box at 12, 12 of
    // 40 by 20 with a border of 2 gives 10, 10, 50, 30.
    paint->rcPaint = {box.x - client.x, box.y - client.y, box.x - client.x + box.width,
                      box.y - client.y + box.height};
    HDC dc = add_context(hwnd, client.x, client.y, true, clip, true);
    paint->hdc = dc;
    // The region is emptied before WM_ERASEBKGND is sent, so whatever the program invalidates in
    // its handler, or later while painting, stays for the next paint.
    cairo_region_destroy(window->update);
    window->update = cairo_region_create();
    if (window->erase_pending) {
        window->erase_pending = false;
        // fErase is true when the handler returned 0, which tells the program that the background
        // is still its own to paint.
        paint->fErase = SendMessageA(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
    }
    return dc;
}

// The context is found through paint->hdc alone. A second call with the same structure returns
// FALSE, as the handle is gone by then.
BOOL WINAPI EndPaint(HWND, const PAINTSTRUCT* paint) {
    if (paint == nullptr || find_context(paint->hdc) == nullptr) return FALSE;
    destroy_context(paint->hdc);
    return TRUE;
}

// Clipped to the whole client area and not to the update region, which stays as it is: drawing
// here does not validate anything.
HDC WINAPI GetDC(HWND hwnd) {
    Window* window = find_window(hwnd);
    if (window == nullptr) return nullptr;
    if (window->backing == nullptr) return non_drawing_context(hwnd);
    cairo_rectangle_int_t client = client_area(*window);
    return add_context(hwnd, client.x, client.y, true, cairo_region_create_rectangle(&client), true);
}

// Origin 0, 0 and a clip of the full window size let the program draw on the border as well.
HDC WINAPI GetWindowDC(HWND hwnd) {
    Window* window = find_window(hwnd);
    if (window == nullptr) return nullptr;
    if (window->backing == nullptr) return non_drawing_context(hwnd);
    return add_context(hwnd, 0, 0, true, rectangle_region(0, 0, window->width, window->height), true);
}

int WINAPI ReleaseDC(HWND, HDC dc) {
    if (find_context(dc) == nullptr) return 0;
    destroy_context(dc);
    return 1;
}

// ---- Objects ----

HPEN WINAPI CreatePen(int style, int width, COLORREF colour) {
    GdiObject pen;
    pen.kind = ObjectKind::Pen;
    // Still an ordinary record that must be deleted; visible_pen is what makes it draw nothing.
    pen.null_object = style == PS_NULL;
    pen.colour = colour & 0x00FFFFFF;
    pen.width = std::max(width, 1);  // width 0 is one pixel whatever the mapping
    return static_cast<HPEN>(create_counted(pen));
}

HBRUSH WINAPI CreateSolidBrush(COLORREF colour) {
    GdiObject brush;
    brush.kind = ObjectKind::Brush;
    brush.colour = colour & 0x00FFFFFF;
    return static_cast<HBRUSH>(create_counted(brush));
}

HFONT WINAPI CreateFontA(int height, int, int, int, int weight, DWORD italic, DWORD underline,
                         DWORD strike_out, DWORD, DWORD, DWORD, DWORD, DWORD pitch_and_family,
                         LPCSTR face) {
    GdiObject font;
    font.kind = ObjectKind::Font;
    font.font = map_font_request(height, weight, italic != 0, underline != 0, strike_out != 0,
                                 pitch_and_family, face);
    return static_cast<HFONT>(create_counted(font));
}

HGDIOBJ WINAPI GetStockObject(int id) { return stock(id); }

// The object's kind picks the slot, and the handle it held is returned so that the caller can put
// it back. Icons and cursors have no slot and give null, as do unknown handles.
HGDIOBJ WINAPI SelectObject(HDC dc_handle, HGDIOBJ handle) {
    DeviceContext* dc = find_context(dc_handle);
    GdiObject* object = find_object(handle);
    if (dc == nullptr || object == nullptr) return nullptr;
    HGDIOBJ* slot = nullptr;
    switch (object->kind) {
    case ObjectKind::Pen: slot = &dc->current.pen; break;
    case ObjectKind::Brush: slot = &dc->current.brush; break;
    case ObjectKind::Font: slot = &dc->current.font; break;
    default: return nullptr;
    }
    HGDIOBJ previous = *slot;
    *slot = handle;
    return previous;
}

BOOL WINAPI DeleteObject(HGDIOBJ handle) {
    GdiObject* object = find_object(handle);
    if (object == nullptr) return FALSE;
    if (object->stock) return TRUE;  // stock objects stay
    if (selected_anywhere(handle)) return FALSE;
    if (made_by_program(object->kind)) tell({.kind = LayerEvent::ObjectDeleted, .object = object->kind});
    if (object->pixbuf != nullptr) g_object_unref(object->pixbuf);
    state.objects.erase(handle);
    return TRUE;
}

// ---- Device context state ----

int WINAPI SaveDC(HDC dc_handle) {
    DeviceContext* dc = find_context(dc_handle);
    if (dc == nullptr) return 0;
    DcState copy = dc->current;
    // The struct copy shares the region pointer. Without a copy of its own, a later
    // ExcludeClipRect would change the saved clip too, and both would be destroyed.
    copy.clip = cairo_region_copy(dc->current.clip);
    dc->saved.push_back(copy);
    // The depth after the push is the level that RestoreDC takes: the first save returns 1.
    return static_cast<int>(dc->saved.size());
}

BOOL WINAPI RestoreDC(HDC dc_handle, int level) {
    DeviceContext* dc = find_context(dc_handle);
    if (dc == nullptr) return FALSE;
    int depth = static_cast<int>(dc->saved.size());
    // With two levels saved, -1 gives 2 - 1 + 1 = 2, the latest, and 1 gives the oldest. Level 0
    // gives 3, beyond the depth, and is refused.
    int target = level > 0 ? level : depth + level + 1;  // negative counts back from the latest
    if (target < 1 || target > depth) return FALSE;
    cairo_region_destroy(dc->current.clip);
    // Moves ownership of the saved clip into the current state, so that entry's clip must not be
    // destroyed. The loop frees only the levels above it, and the resize then drops them all:
    // restoring level 1 of 2 frees the clip at index 1 and leaves none saved.
    dc->current = dc->saved[static_cast<std::size_t>(target - 1)];
    for (std::size_t i = static_cast<std::size_t>(target); i < dc->saved.size(); ++i) {
        cairo_region_destroy(dc->saved[i].clip);
    }
    dc->saved.resize(static_cast<std::size_t>(target - 1));
    return TRUE;
}

// Can only shrink the clip; an earlier one comes back through RestoreDC. An empty rectangle
// changes nothing, but the kind of region is still returned.
int WINAPI ExcludeClipRect(HDC dc_handle, int left, int top, int right, int bottom) {
    DeviceContext* dc = find_context(dc_handle);
    if (dc == nullptr) return 0;
    if (right > left && bottom > top) {
        cairo_rectangle_int_t area{left + dc->origin_x, top + dc->origin_y, right - left, bottom - top};
        cairo_region_subtract_rectangle(dc->current.clip, &area);
    }
    return region_type(dc->current.clip);
}

int WINAPI SetBkMode(HDC dc_handle, int mode) {
    DeviceContext* dc = find_context(dc_handle);
    // 0 is neither mode, so it can stand for failure.
    if (dc == nullptr || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
    int previous = dc->current.background_mode;
    dc->current.background_mode = mode;
    return previous;
}

int WINAPI GetBkMode(HDC dc_handle) {
    DeviceContext* dc = find_context(dc_handle);
    return dc != nullptr ? dc->current.background_mode : 0;
}

COLORREF WINAPI SetBkColor(HDC dc_handle, COLORREF colour) {
    DeviceContext* dc = find_context(dc_handle);
    if (dc == nullptr) return CLR_INVALID;
    COLORREF previous = dc->current.background;
    // Only the three colour bytes are kept, so a stored colour cannot be mistaken for CLR_INVALID,
    // which has its high byte set.
    dc->current.background = colour & 0x00FFFFFF;
    return previous;
}

COLORREF WINAPI GetBkColor(HDC dc_handle) {
    DeviceContext* dc = find_context(dc_handle);
    return dc != nullptr ? dc->current.background : CLR_INVALID;
}

COLORREF WINAPI SetTextColor(HDC dc_handle, COLORREF colour) {
    DeviceContext* dc = find_context(dc_handle);
    if (dc == nullptr) return CLR_INVALID;
    COLORREF previous = dc->current.text;
    dc->current.text = colour & 0x00FFFFFF;
    return previous;
}

COLORREF WINAPI GetTextColor(HDC dc_handle) {
    DeviceContext* dc = find_context(dc_handle);
    return dc != nullptr ? dc->current.text : CLR_INVALID;
}

// ---- Drawing ----

BOOL WINAPI Rectangle(HDC dc_handle, int left, int top, int right, int bottom) {
    DeviceContext* dc = find_context(dc_handle);
    if (dc == nullptr) return FALSE;
    cairo_t* cr = begin_drawing(*dc);
    if (cr == nullptr) return TRUE;
    // Corners may come in either order; from here on width and height are not negative.
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    const GdiObject* pen = visible_pen(dc->current);
    const GdiObject* brush = visible_brush(dc->current);
    double width = right - left;
    double height = bottom - top;
    if (brush != nullptr) {
        // Right and bottom are exclusive; without a pen the shape is one smaller.
        if (pen != nullptr) {
            // The fill leaves a one-pixel rim for the outline. For 10, 10, 20, 15 it covers 8 by 3
            // pixels from 11, 11; without a pen it would be 9 by 4 from 10, 10.
            fill_area(cr, brush->colour, left + 1, top + 1, width - 2, height - 2);
        } else {
            fill_area(cr, brush->colour, left, top, width - 1, height - 1);
        }
    }
    if (pen != nullptr && width >= 1 && height >= 1) {
        // Cairo centres a stroke on its path, so the path is moved in by half the pen's width. For
        // 10, 10, 20, 15 and a one-pixel pen it starts at 10.5, 10.5 and measures 9 by 4, which
        // covers columns 10 to 19 and rows 10 to 14.
        double half = pen->width / 2.0;
        cairo_rectangle(cr, left + half, top + half, width - pen->width, height - pen->width);
        stroke_with(cr, *pen);
    }
    end_drawing(*dc, cr);
    return TRUE;
}

BOOL WINAPI Polygon(HDC dc_handle, const POINT* points, int count) {
    DeviceContext* dc = find_context(dc_handle);
    if (dc == nullptr || points == nullptr || count < 2) return FALSE;
    cairo_t* cr = begin_drawing(*dc);
    if (cr == nullptr) return TRUE;
    // Through pixel centres: the fill and the one-pixel outline meet without a gap.
    cairo_move_to(cr, points[0].x + 0.5, points[0].y + 0.5);
    for (int i = 1; i < count; ++i) cairo_line_to(cr, points[i].x + 0.5, points[i].y + 0.5);
    cairo_close_path(cr);
    if (const GdiObject* brush = visible_brush(dc->current)) {
        set_source_colour(cr, brush->colour);
        // Where the outline crosses itself, areas enclosed an even number of times stay unfilled.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        // The path must outlive the fill, because the pen strokes the same one.
        cairo_fill_preserve(cr);
    }
    if (const GdiObject* pen = visible_pen(dc->current)) {
        stroke_with(cr, *pen);
    }
    cairo_new_path(cr);
    end_drawing(*dc, cr);
    return TRUE;
}

int WINAPI FillRect(HDC dc_handle, const RECT* rect, HBRUSH brush) {
    DeviceContext* dc = find_context(dc_handle);
    COLORREF colour = 0;
    // Uses the brush passed in and leaves the selected one alone. A null brush has no colour, so
    // the call returns 0.
    if (dc == nullptr || rect == nullptr || !brush_colour(brush, colour)) return 0;
    cairo_t* cr = begin_drawing(*dc);
    if (cr == nullptr) return 1;
    // Fills the full width and height with no room for an outline: 0, 0, 10, 10 covers 10 by 10
    // pixels, where Rectangle without a pen covers 9 by 9.
    fill_area(cr, colour, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    end_drawing(*dc, cr);
    return 1;
}

BOOL WINAPI TextOutA(HDC dc_handle, int x, int y, LPCSTR text, int length) {
    DeviceContext* dc = find_context(dc_handle);
    if (dc == nullptr || (text == nullptr && length > 0) || length < 0) return FALSE;
    cairo_t* cr = begin_drawing(*dc);
    // Empty text draws nothing, not even its background, but a drawing already begun must still be
    // ended.
    if (cr == nullptr || length == 0) {
        if (cr != nullptr) end_drawing(*dc, cr);
        return TRUE;
    }
    // The system font stands in if the selected handle no longer names a font.
    MappedFont font = system_mapped_font();
    mapped_font_of(dc->current.font, font);
    PangoLayout* layout = text_layout(cr, font, displayable(text, static_cast<std::size_t>(length)));
    PangoRectangle logical{};
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    if (dc->current.background_mode == OPAQUE) {
        // The text's cell is filled before the glyphs are drawn, as the other order would cover
        // them. x, y is the cell's top left corner.
        fill_area(cr, dc->current.background, x, y, logical.width, logical.height);
    }
    set_source_colour(cr, dc->current.text);
    cairo_move_to(cr, x, y + baseline_shift(layout, font));  // the background keeps the cell
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    end_drawing(*dc, cr);
    return TRUE;
}
