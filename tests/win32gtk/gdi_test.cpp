// GDI on the backing image: pixel rules, device context state and objects.
#include "test_window.h"

namespace {

// Drawing goes through a window device context and is read back from the backing image, so no test
// here has to wait for the screen, and the window stays hidden except where painting needs it
// shown. The fixture takes one device context for the whole window and gives it back before the
// base class cleans up. Pixels a test has not drawn on are expected to be white. Objects a test
// creates have to be taken out of the device context before they are deleted, which is why the old
// ones are selected back first.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

class gdi : public window_test {
protected:
    void SetUp() override {
        window_test::SetUp();
        window = create_test_window(50, 50, 80, 60);
        ASSERT_NE(window, nullptr);
        dc = ::GetWindowDC(window);
    }
    void TearDown() override {
        ::ReleaseDC(window, dc);
        window_test::TearDown();
    }
    COLORREF pixel(int x, int y) { return win32gtk_test::backing_pixel(window, x, y); }
    HDC dc = nullptr;
};

TEST_F(gdi, a_fresh_window_dc_has_the_stock_objects_and_opaque_mode) {
    HPEN pen = ::CreatePen(PS_SOLID, 0, kRed);
    HBRUSH brush = ::CreateSolidBrush(kRed);
    HFONT font = ::CreateFontA(0, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    // SelectObject returns the object it replaces, so each of these three calls also reveals what
    // the fresh device context held.
    EXPECT_EQ(::SelectObject(dc, brush), ::GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(::SelectObject(dc, pen), ::GetStockObject(BLACK_PEN));
    EXPECT_EQ(::SelectObject(dc, font), ::GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(::GetBkMode(dc), OPAQUE);
    // Taken while the first one has a red brush selected, to show that the two do not share their
    // state.
    HDC second = ::GetWindowDC(window);
    EXPECT_EQ(::SelectObject(second, ::GetStockObject(NULL_BRUSH)), ::GetStockObject(WHITE_BRUSH)) << "each starts fresh";
    ::ReleaseDC(window, second);
    EXPECT_FALSE(::DeleteObject(pen)) << "still selected";
    ::SelectObject(dc, ::GetStockObject(BLACK_PEN));
    // Works now because the stock pen has taken its place in the device context.
    EXPECT_TRUE(::DeleteObject(pen));
}

TEST_F(gdi, rectangle_outlines_one_pixel_and_excludes_right_and_bottom) {
    HGDIOBJ old_pen = ::SelectObject(dc, ::CreatePen(PS_SOLID, 0, kRed));
    HGDIOBJ old_brush = ::SelectObject(dc, ::CreateSolidBrush(kGreen));
    ::Rectangle(dc, 2, 2, 10, 8);
    ::DeleteObject(::SelectObject(dc, ::GetStockObject(NULL_PEN)));
    ::DeleteObject(::SelectObject(dc, ::CreateSolidBrush(kBlue)));
    ::Rectangle(dc, 20, 2, 25, 6);  // without a pen the shape is one smaller
    ::DeleteObject(::SelectObject(dc, old_brush));
    ::SelectObject(dc, old_pen);
    // The first shape covers columns 2 to 9 and rows 2 to 7, so (10, 2) and (2, 8) stay white. The
    // second has no pen and loses one more each way: columns 20 to 23 and rows 2 to 4.
    const struct {
        int x, y;
        COLORREF colour;
    } pixels[] = {
        {2, 2, kRed},   {9, 2, kRed},    {9, 7, kRed},    {2, 7, kRed},   {3, 3, kGreen}, {8, 6, kGreen},
        {10, 2, kWhite}, {2, 8, kWhite}, {1, 1, kWhite},  {20, 2, kBlue}, {23, 4, kBlue}, {24, 2, kWhite},
        {20, 5, kWhite},
    };
    for (const auto& p : pixels) EXPECT_EQ(pixel(p.x, p.y), p.colour) << p.x << "," << p.y;
}

TEST_F(gdi, a_slanted_polygon_edge_has_no_gap_between_fill_and_outline) {
    HGDIOBJ old_brush = ::SelectObject(dc, ::CreateSolidBrush(kBlue));
    const POINT quad[] = {{0, 0}, {40, 0}, {20, 20}, {0, 20}};
    ::Polygon(dc, quad, 4);
    ::DeleteObject(::SelectObject(dc, old_brush));
    // Rows 0 and 20 are outline from end to end, so the rows between them are checked.
    for (int y = 1; y < 20; ++y) {
        // Starts right of the outline in column 0 and walks over the fill. The slanted edge runs
        // from (40, 0) to (20, 20), so in row 10 the walk should end at about column 30.
        int x = 1;
        while (x < 60 && pixel(x, y) == kBlue) ++x;
        EXPECT_EQ(pixel(x, y), RGB(0, 0, 0)) << "row " << y;
        EXPECT_EQ(pixel(x + 1, y), kWhite) << "row " << y << ": the outline is one pixel";
    }
}

TEST_F(gdi, clip_exclusions_add_up_and_save_restore_brings_everything_back) {
    int level = ::SaveDC(dc);
    // The window's rectangle without one corner is no longer a rectangle, hence the complex
    // region.
    EXPECT_EQ(::ExcludeClipRect(dc, 0, 0, 10, 10), COMPLEXREGION);
    ::ExcludeClipRect(dc, 10, 0, 20, 10);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, kRed);
    HBRUSH red = ::CreateSolidBrush(kRed);
    // Covers the whole window, so what stays white was kept out by the clipping. The two
    // exclusions join to columns 0 to 19 and rows 0 to 9; (19, 9) is the last pixel inside them
    // and (20, 9) the first one past.
    RECT all{0, 0, 80, 60};
    ::FillRect(dc, &all, red);
    EXPECT_EQ(pixel(5, 5), kWhite);
    EXPECT_EQ(pixel(19, 9), kWhite);
    EXPECT_EQ(pixel(20, 9), kRed);
    EXPECT_EQ(pixel(5, 10), kRed);
    EXPECT_TRUE(::RestoreDC(dc, level));
    EXPECT_EQ(::GetBkMode(dc), OPAQUE);
    EXPECT_EQ(::GetTextColor(dc), RGB(0, 0, 0));
    ::FillRect(dc, &all, red);
    EXPECT_EQ(pixel(5, 5), kRed);
    // -1 asks for the most recent saved state, and the restore above has already used up the one
    // there was.
    EXPECT_FALSE(::RestoreDC(dc, -1)) << "nothing saved any more";
    ::DeleteObject(red);
}

TEST_F(gdi, begin_paint_gives_client_coordinates_clipped_to_the_update_region) {
    PAINTSTRUCT paint;
    // Without a window there is nothing to paint, and no device context comes back.
    EXPECT_EQ(::BeginPaint(nullptr, &paint), nullptr);
    ::ShowWindow(window, SW_SHOW);  // the whole window becomes invalid
    ::ValidateRect(window, nullptr);
    // The window was validated just before, so this 5 by 5 part is the whole update region.
    RECT part{0, 0, 5, 5};
    ::InvalidateRect(window, &part, FALSE);
    HDC paint_dc = ::BeginPaint(window, &paint);
    EXPECT_EQ(paint.rcPaint.right, 5);
    EXPECT_EQ(paint.rcPaint.bottom, 5);
    HBRUSH red = ::CreateSolidBrush(kRed);
    // Much larger than the update region on purpose. Clipping leaves client pixels 0 to 4, which
    // the one-pixel border moves to 1 to 5 in the image: (5, 5) is the last red one and (6, 6) is
    // untouched.
    RECT all{0, 0, 80, 60};
    ::FillRect(paint_dc, &all, red);
    ::EndPaint(window, &paint);
    ::DeleteObject(red);
    EXPECT_EQ(pixel(0, 0), RGB(0, 0, 0)) << "the default frame, not client area";
    EXPECT_EQ(pixel(1, 1), kRed);
    EXPECT_EQ(pixel(5, 5), kRed);
    EXPECT_EQ(pixel(6, 6), kWhite);
}

TEST_F(gdi, stock_objects_survive_delete_and_created_objects_are_counted) {
    // Counts are compared with these starting values, as other pens and brushes may be alive
    // already.
    auto pens_before = win32gtk_test::pens();
    auto brushes_before = win32gtk_test::brushes();
    // Deleting a stock object reports success but leaves it usable, as the rectangle drawn next
    // shows.
    EXPECT_TRUE(::DeleteObject(::GetStockObject(BLACK_PEN)));
    ::Rectangle(dc, 0, 0, 5, 5);
    EXPECT_EQ(pixel(0, 0), RGB(0, 0, 0)) << "the black pen still draws";
    HPEN pen = ::CreatePen(PS_SOLID, 0, kRed);
    HBRUSH brush = ::CreateSolidBrush(kRed);
    ::DeleteObject(pen);
    // created never goes down, so the deleted pen still counts here, while alive is back at its
    // old value.
    EXPECT_EQ(win32gtk_test::pens().created - pens_before.created, 1);
    EXPECT_EQ(win32gtk_test::pens().alive, pens_before.alive);
    EXPECT_EQ(win32gtk_test::brushes().alive, brushes_before.alive + 1);
    ::DeleteObject(brush);
}

TEST_F(gdi, a_tiny_ms_sans_serif_request_gives_a_legible_small_font) {
    HFONT font = ::CreateFontA(5, 5, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, FF_SWISS, "Ms Sans Serif");
    HGDIOBJ old_font = ::SelectObject(dc, font);
    ::SetBkMode(dc, TRANSPARENT);
    ::TextOutA(dc, 2, 2, "Hg", 2);
    // Both start outside the rows 0 to 59, so the first black pixel replaces them. If nothing were
    // drawn, the height would be -1 - 100 + 1 = -100 and fail the check.
    int top = 100;
    int bottom = -1;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 40; ++x) {
            if (pixel(x, y) == RGB(0, 0, 0)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    // The H reaches up and the g hangs below the line, so the two letters together span nearly the
    // full height of the font.
    EXPECT_GE(bottom - top + 1, 9) << "about 8 points, not 5 pixels";
    EXPECT_LE(bottom - top + 1, 13) << "within a 13-pixel cell";
    // The text was placed at row 2, and no part of it may stick out above.
    EXPECT_GE(top, 2);
    ::SetBkMode(dc, OPAQUE);
    ::SetBkColor(dc, kGreen);
    ::TextOutA(dc, 40, 30, "x", 1);
    EXPECT_EQ(pixel(40, 30), kGreen) << "opaque text fills its cell";
    ::SelectObject(dc, old_font);
    ::DeleteObject(font);
}

}  // namespace
