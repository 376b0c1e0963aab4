// The BUTTON class's classic look, pixel for pixel as the Windows build
// shows it under Wine: 3D edges in the system colours, a radio button's
// sunken ring and a check box's sunken box with a bold tick. Everything is
// drawn in whole pixels, so it stays crisp at any GDK scale.
#include "layer.h"

namespace w32 {
namespace {

void pixel(cairo_t* cr, COLORREF colour, int x, int y) { fill_area(cr, colour, x, y, 1, 1); }

// Two one-pixel edges: `top_left` along the top and left, `bottom_right`
// along the bottom and right, which takes the corners it shares with the other.
void draw_edge(cairo_t* cr, int x, int y, int width, int height, COLORREF top_left, COLORREF bottom_right) {
    fill_area(cr, top_left, x, y, width - 1, 1);
    fill_area(cr, top_left, x, y, 1, height - 1);
    fill_area(cr, bottom_right, x, y + height - 1, width, 1);
    fill_area(cr, bottom_right, x + width - 1, y, 1, height);
}

// The radio button's ring, 12 by 12: S shadow, D dark shadow, L light,
// H highlight, W the inside, K the dot when checked, '.' not drawn.
constexpr const char* kRadioRing[] = {
    "....SSSS....",
    "..SSDDDDSS..",
    ".SSDWWWWD.H.",
    ".SDWWWWWWLH.",
    "SDWWWKKWWWLH",
    "SDWWKKKKWWLH",
    "SDWWKKKKWWLH",
    "SDWWWKKWWWLH",
    ".SDWWWWWWLH.",
    ".HHLWWWWLHH.",
    "..HHLLLLHH..",
    "....HHHH....",
};

// The tick's columns inside the box's 9 by 9 inside: each is three pixels
// tall and starts this many rows down.
constexpr int kTickColumnTops[] = {4, 5, 5, 4, 3, 2, 1};

}  // namespace

void draw_push_button_frame(cairo_t* cr, int width, int height, bool pushed) {
    fill_area(cr, kColourFace, 0, 0, width, height);
    if (pushed) {
        draw_edge(cr, 0, 0, width, height, kColourDarkShadow, kColourHighlight);
        draw_edge(cr, 1, 1, width - 2, height - 2, kColourShadow, kColourLight);
    } else {
        draw_edge(cr, 0, 0, width, height, kColourHighlight, kColourDarkShadow);
        draw_edge(cr, 1, 1, width - 2, height - 2, kColourLight, kColourShadow);
    }
}

// Windows inverts every other pixel of a one-pixel ring two pixels inside the button.
void draw_focus_rectangle(cairo_t* cr, int width, int height) {
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
    for (int x = 2; x < width - 2; ++x) {
        for (int y = 2; y < height - 2; ++y) {
            bool on_ring = x == 2 || y == 2 || x == width - 3 || y == height - 3;
            if (on_ring && (x + y) % 2 == 1) pixel(cr, RGB(255, 255, 255), x, y);
        }
    }
    cairo_restore(cr);
}

void draw_radio_glyph(cairo_t* cr, int left, int top, bool checked, bool pushed) {
    for (int row = 0; row < 12; ++row) {
        for (int column = 0; column < 12; ++column) {
            COLORREF colour = 0;
            switch (kRadioRing[row][column]) {
            case 'S': colour = kColourShadow; break;
            case 'D': colour = kColourDarkShadow; break;
            case 'L': colour = kColourLight; break;
            case 'H': colour = kColourHighlight; break;
            case 'K': colour = checked ? kColourWindowText : pushed ? kColourFace : kColourWindow; break;
            case 'W': colour = pushed ? kColourFace : kColourWindow; break;
            default: continue;
            }
            pixel(cr, colour, left + 1 + column, top + 1 + row);
        }
    }
}

void draw_check_glyph(cairo_t* cr, int left, int top, UINT check, bool pushed) {
    draw_edge(cr, left, top, kGlyphCell, kGlyphCell, kColourShadow, kColourHighlight);
    draw_edge(cr, left + 1, top + 1, kGlyphCell - 2, kGlyphCell - 2, kColourDarkShadow, kColourLight);
    fill_area(cr, pushed ? kColourFace : kColourWindow, left + 2, top + 2, 9, 9);
    if (check == BST_UNCHECKED) return;
    // An indeterminate box shows the tick in the shadow colour.
    COLORREF mark = check == BST_CHECKED ? kColourWindowText : kColourShadow;
    for (int column = 0; column < 7; ++column) {
        fill_area(cr, mark, left + 3 + column, top + 2 + kTickColumnTops[column], 1, 3);
    }
}

}  // namespace w32
