// The window's own look, drawn on the whole-window context on every paint:
// the bevelled frame, the slanted title strip, the rings around the fields and
// small buttons, and every label. Controls are clipped out first, so nothing
// here draws over them.
#include <cstring>

#include "ui/main_window.h"

namespace {

// Any colour whose top byte is not zero means "keep what is selected".
constexpr COLORREF kNone = 0xFF000000;

bool is_colour(COLORREF colour) { return (colour >> 24) == 0; }

struct FrameDc {
    HDC dc;
    int saved_state;
    HGDIOBJ replaced_brush;
    HGDIOBJ replaced_pen;
    HGDIOBJ replaced_font;
};

FrameDc begin_frame_dc(HDC dc) {
    FrameDc frame{dc, ::SaveDC(dc), nullptr, nullptr, nullptr};
    frame.replaced_brush = ::SelectObject(dc, ::GetStockObject(WHITE_BRUSH));
    frame.replaced_pen = ::SelectObject(dc, ::GetStockObject(BLACK_PEN));
    frame.replaced_font = ::SelectObject(dc, ::GetStockObject(SYSTEM_FONT));
    return frame;
}

// Deletes what is still selected: the last pen made, and stock objects, which
// a delete leaves alone.
void end_frame_dc(const FrameDc& frame) {
    ::DeleteObject(::SelectObject(frame.dc, frame.replaced_brush));
    ::DeleteObject(::SelectObject(frame.dc, frame.replaced_pen));
    ::DeleteObject(::SelectObject(frame.dc, frame.replaced_font));
    ::RestoreDC(frame.dc, frame.saved_state);
}

void draw_text_shadowed(HDC dc, int x, int y, const char* text, COLORREF colour, COLORREF shadow) {
    const int length = static_cast<int>(std::strlen(text));
    if (is_colour(shadow)) {
        ::SetTextColor(dc, shadow);
        ::TextOutA(dc, x + 1, y + 1, text, length);
    }
    if (is_colour(colour)) ::SetTextColor(dc, colour);
    ::TextOutA(dc, x, y, text, length);
}

void set_pen_brush(HDC dc, COLORREF pen, COLORREF brush) {
    if (is_colour(pen)) ::DeleteObject(::SelectObject(dc, ::CreatePen(PS_SOLID, 0, pen)));
    if (is_colour(brush)) ::DeleteObject(::SelectObject(dc, ::CreateSolidBrush(brush)));
}

void draw_quad(HDC dc, POINT p1, POINT p2, POINT p3, POINT p4) {
    const POINT corners[] = {p1, p2, p3, p4};
    ::Polygon(dc, corners, 4);
}

// The control's client rectangle drawn on the whole-window context lands one
// pixel up and left of the control, and the +2 on the far sides closes the
// ring one pixel beyond it.
void outline_control(HDC dc, HWND control, COLORREF pen) {
    if (control == nullptr) return;
    RECT screen;
    ::GetWindowRect(control, &screen);
    POINT top_left{screen.left, screen.top};
    POINT bottom_right{screen.right, screen.bottom};
    ::ScreenToClient(window_state.main_window, &top_left);
    ::ScreenToClient(window_state.main_window, &bottom_right);
    set_pen_brush(dc, pen, kNone);
    ::DeleteObject(::SelectObject(dc, ::GetStockObject(NULL_BRUSH)));
    ::Rectangle(dc, top_left.x, top_left.y, bottom_right.x + 2, bottom_right.y + 2);
}

void exclude_children(HWND window, HDC dc) {
    RECT window_rect;
    ::GetWindowRect(window, &window_rect);
    for (HWND child = ::GetWindow(window, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        RECT child_rect;
        ::GetWindowRect(child, &child_rect);
        ::ExcludeClipRect(dc, child_rect.left - window_rect.left, child_rect.top - window_rect.top,
                          child_rect.right - window_rect.left, child_rect.bottom - window_rect.top);
    }
}

// From the edge inwards: black, white, grey, white, then the light grey face.
void draw_frame(HDC dc) {
    constexpr int W = WindowState::W;
    constexpr int H = WindowState::H;
    ::Rectangle(dc, 0, 0, W, H);
    set_pen_brush(dc, RGB(128, 128, 128), kFaceColour);
    ::Rectangle(dc, 2, 2, W - 2, H - 2);
    set_pen_brush(dc, RGB(255, 255, 255), kFaceColour);
    ::Rectangle(dc, 3, 3, W - 3, H - 3);
}

// Slanted on the right, with a white highlight below and right of its outline.
void draw_title_strip(HDC dc) {
    constexpr int W = WindowState::W;
    draw_quad(dc, {1, 1}, {W - 300, 1}, {W - 320, 21}, {1, 21});
    set_pen_brush(dc, RGB(0, 0, 0), RGB(224, 224, 255));
    draw_quad(dc, {0, 0}, {W - 300, 0}, {W - 320, 20}, {0, 20});
}

void outline_controls(HDC dc) {
    const WindowState& ui = window_state;
    const struct {
        HWND control;
        COLORREF colour;
    } rings[] = {
        {ui.PathEdit, RGB(120, 168, 186)},    {ui.BrowseButton, RGB(120, 168, 186)},
        {ui.MaskEdit, RGB(120, 168, 186)},    {ui.SearchEdit, RGB(0, 80, 0)},
        {ui.ReplaceEdit, RGB(160, 0, 0)},     {ui.MinimizeButton, RGB(160, 160, 160)},
        {ui.CloseButton, RGB(160, 160, 160)},
    };
    for (const auto& ring : rings) outline_control(dc, ring.control, ring.colour);
}

struct Label {
    int x, y;
    const char* text;
    COLORREF colour;
    COLORREF shadow;
};

constexpr COLORREF kGreyShadow = RGB(160, 160, 160);
constexpr COLORREF kWhiteShadow = RGB(255, 255, 255);

constexpr Label kLabels[] = {
    {8, 3, "QUILLAVER", RGB(0, 0, 240), kGreyShadow},
    {220, 3, "Ver 1.2", RGB(240, 0, 0), kGreyShadow},
    {6, 35, "P A T H   F O R   F I L E S :", RGB(0, 0, 80), kWhiteShadow},
    {593, 35, "M A S K :", RGB(0, 0, 80), kWhiteShadow},
    {6, 71, "I N S E R T  /  R E P L A C E   M O D E :", RGB(0, 0, 80), kWhiteShadow},
    {273, 71, "Replace", RGB(80, 0, 0), kWhiteShadow},
    {373, 71, "Insert before", RGB(80, 0, 0), kWhiteShadow},
    {473, 71, "Insert after", RGB(80, 0, 0), kWhiteShadow},
    {373, 87, "Case sensitivity", RGB(80, 0, 0), kWhiteShadow},
    {6, 92, "S E A R C H   P A T T E R N :", RGB(0, 80, 0), kWhiteShadow},
    {6, 292, "R E P L A C E   P A T T E R N :", RGB(160, 0, 0), kWhiteShadow},
};

void draw_labels(HDC dc) {
    for (const Label& label : kLabels) {
        draw_text_shadowed(dc, label.x, label.y, label.text, label.colour, label.shadow);
    }
}

}  // namespace

// Everything is drawn anew each time, without an off-screen buffer.
void paint_frame() {
    // Only validates the pending update region; drawing uses the whole-window context.
    PAINTSTRUCT paint;
    ::BeginPaint(window_state.main_window, &paint);
    ::EndPaint(window_state.main_window, &paint);
    if (window_state.main_window == nullptr) return;  // still being created

    HDC dc = ::GetWindowDC(window_state.main_window);
    exclude_children(window_state.main_window, dc);
    const FrameDc frame = begin_frame_dc(dc);
    ::SetBkMode(dc, TRANSPARENT);
    ::DeleteObject(::SelectObject(dc, window_state.UiFont));  // replaces the stock font

    draw_frame(dc);
    draw_title_strip(dc);
    outline_controls(dc);
    draw_labels(dc);

    // UiFont goes out before end_frame_dc, which deletes what it replaces.
    ::SelectObject(dc, ::GetStockObject(SYSTEM_FONT));
    end_frame_dc(frame);
    ::ReleaseDC(window_state.main_window, dc);
}
