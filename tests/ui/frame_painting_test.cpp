// The frame as painted into the window's backing image: the number of drawing
// calls, the GDI objects made and freed, and the pixels of the frame, the
// title strip, the rings and the labels.
#include <vector>

#include "main_window_fixture.h"

namespace {

using ui_test::main_window_test;
using ui_test::window_relative;

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kFrameGrey = RGB(128, 128, 128);
// Fills the window around the controls, which is why finding it inside a control's rectangle
// counts as overdrawing.
constexpr COLORREF kFace = RGB(224, 224, 224);
constexpr COLORREF kStrip = RGB(224, 224, 255);

// Reads the backing image and not the screen, with coordinates counted from the main window's
// top-left corner.
COLORREF pixel(int x, int y) { return win32gtk_test::backing_pixel(window_state.main_window, x, y); }

// Repaints the whole window and returns the paints it took.
std::vector<win32gtk_test::PaintRecord> repaint() {
    // Lets paints already due happen first, so that the records cleared next do not include a late
    // one from earlier work.
    win32gtk_test::run_pending();
    win32gtk_test::clear_paints();
    ::InvalidateRect(window_state.main_window, nullptr, FALSE);
    // Only a non-fatal check, so after a timeout the result can be empty and a caller that loops
    // over it has to test for that.
    EXPECT_TRUE(window_waits::wait_until("the invalidated window is painted",
                                         [] { return !win32gtk_test::paints().empty(); }));
    // Picks up further paints that belong to the same invalidation before the records are copied.
    win32gtk_test::run_pending();
    return win32gtk_test::paints();
}

// The window outlives each test, so the totals are compared with readings taken just before the
// repaint and not with fixed numbers.
TEST_F(main_window_test, a_paint_makes_34_drawing_calls_and_frees_every_pen_and_brush) {
    const auto pens_before = win32gtk_test::pens();
    const auto brushes_before = win32gtk_test::brushes();
    const auto fonts_before = win32gtk_test::fonts();
    const auto dcs_before = win32gtk_test::device_contexts();

    const auto paints = repaint();
    // An empty list would skip the loop and make the expected counts zero, and the test would pass
    // without a paint.
    ASSERT_FALSE(paints.empty());
    for (const auto& paint : paints) {
        EXPECT_EQ(paint.window, window_state.main_window);
        EXPECT_EQ(paint.drawing_calls, 34);
    }
    // One invalidation may be served by more than one paint, so the totals scale with it: two
    // paints must create 20 pens and 6 brushes.
    const long count = static_cast<long>(paints.size());
    EXPECT_EQ(win32gtk_test::pens().created - pens_before.created, 10 * count);
    // As many alive as before, although new ones were created, means that each paint freed what it
    // made.
    EXPECT_EQ(win32gtk_test::pens().alive, pens_before.alive);
    EXPECT_EQ(win32gtk_test::brushes().created - brushes_before.created, 3 * count);
    EXPECT_EQ(win32gtk_test::brushes().alive, brushes_before.alive);
    EXPECT_EQ(win32gtk_test::fonts().deleted, fonts_before.deleted);  // UiFont stays
    EXPECT_EQ(win32gtk_test::device_contexts().alive, dcs_before.alive);
}

// Calls paint_frame() directly with the stored handle taken away and expects the count of drawing
// calls to stand still.
TEST_F(main_window_test, a_paint_before_the_handle_is_stored_draws_nothing) {
    // Pending paints are finished while the handle is still in place, so nothing but the direct
    // call can move the counter.
    win32gtk_test::run_pending();
    const HWND stored = window_state.main_window;
    const long calls_before = win32gtk_test::drawing_calls();
    window_state.main_window = nullptr;
    paint_frame();
    // Put back before the check, because later tests in this program use the same window_state.
    window_state.main_window = stored;
    EXPECT_EQ(win32gtk_test::drawing_calls(), calls_before);
}

// As under Wine: WM_NCACTIVATE, in either state, repaints the one-pixel
// border grey at once, no paint of the program's follows it, and the next
// paint of the frame makes it black again.
TEST_F(main_window_test, activation_changes_repaint_the_border_grey_until_the_next_paint) {
    const HWND main = window_state.main_window;
    for (WPARAM active : {WPARAM{FALSE}, WPARAM{TRUE}}) {
        // Makes the border black again for each state. Without it the second pass would start on
        // the grey left by the first and prove nothing.
        repaint();
        ASSERT_EQ(pixel(0, 0), kBlack);
        // Drops the records of the repaint above, so a paint found below can only have come after
        // the message.
        win32gtk_test::clear_paints();
        ::SendMessageA(main, WM_NCACTIVATE, active, 0);
        win32gtk_test::run_for(50);
        EXPECT_TRUE(win32gtk_test::paints().empty()) << "active " << active;
        // The window is 700 by 520, so these are two opposite corners and one point each on the
        // top and left edges.
        for (POINT corner : {POINT{0, 0}, POINT{699, 519}, POINT{350, 0}, POINT{0, 300}}) {
            EXPECT_EQ(pixel(corner.x, corner.y), RGB(158, 158, 158)) << corner.x << "," << corner.y;
        }
        // The pixel just inside the left border keeps its white, so the grey is one pixel wide
        // there.
        EXPECT_EQ(pixel(1, 300), kWhite) << "only the border";
    }
    repaint();
    EXPECT_EQ(pixel(0, 300), kBlack);
}

// A point in window coordinates and the exact colour expected on it.
struct PixelCase {
    const char* what;
    int x, y;
    COLORREF colour;
};

TEST_F(main_window_test, frame_and_title_strip_lines_lie_on_their_pixels) {
    repaint();
    // From each side inwards the frame runs black, white, grey, white, then face. The right side
    // mirrors the left: x 0 to 4 correspond to 699 down to 695, and the bottom edge counts down
    // from 519 in the same way.
    const PixelCase cases[] = {
        {"left edge: black", 0, 200, kBlack},
        {"left edge: white", 1, 200, kWhite},
        {"left edge: grey", 2, 200, kFrameGrey},
        {"left edge: inner white", 3, 200, kWhite},
        {"left edge: face", 4, 200, kFace},
        {"right edge: black", 699, 200, kBlack},
        {"right edge: white", 698, 200, kWhite},
        {"right edge: grey", 697, 200, kFrameGrey},
        {"right edge: inner white", 696, 200, kWhite},
        {"right edge: face", 695, 200, kFace},
        {"top edge right of the strip: black", 500, 0, kBlack},
        {"top edge: white", 500, 1, kWhite},
        {"top edge: grey", 500, 2, kFrameGrey},
        {"top edge: inner white", 500, 3, kWhite},
        {"bottom edge: black", 100, 519, kBlack},
        {"bottom edge: white", 100, 518, kWhite},
        {"bottom edge: grey", 100, 517, kFrameGrey},
        {"bottom edge: inner white", 100, 516, kWhite},
        {"bottom edge: face", 100, 515, kFace},
        {"strip outline top", 150, 0, kBlack},
        {"strip outline left", 0, 10, kBlack},
        {"strip fill", 150, 12, kStrip},
        {"strip outline bottom", 150, 20, kBlack},
        {"strip highlight below", 150, 21, kWhite},
        {"face below the highlight", 150, 22, kFace},
        {"strip's top right corner", 400, 0, kBlack},
        {"strip ends right of its corner", 402, 0, kBlack},  // the frame's own top line
        {"no strip fill beyond the slant", 395, 10, kFace},
        {"slant at mid height", 390, 10, kBlack},
        {"slant's highlight", 391, 10, kWhite},
        {"strip's bottom right corner", 380, 20, kBlack},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pixel(c.x, c.y), c.colour) << c.what << " at (" << c.x << ", " << c.y << ")";
    }
}

TEST_F(main_window_test, each_outlined_control_has_a_one_pixel_ring_in_its_colour) {
    repaint();
    const WindowState& ui = window_state;
    const struct {
        const char* name;
        HWND control;
        COLORREF colour;
    } rings[] = {
        {"PathEdit", ui.PathEdit, RGB(120, 168, 186)},       {"BrowseButton", ui.BrowseButton, RGB(120, 168, 186)},
        {"MaskEdit", ui.MaskEdit, RGB(120, 168, 186)},       {"SearchEdit", ui.SearchEdit, RGB(0, 80, 0)},
        {"ReplaceEdit", ui.ReplaceEdit, RGB(160, 0, 0)},     {"MinimizeButton", ui.MinimizeButton, RGB(160, 160, 160)},
        {"CloseButton", ui.CloseButton, RGB(160, 160, 160)},
    };
    for (const auto& ring : rings) {
        // The right and bottom of a RECT are exclusive, so left - 1 and right are the first
        // columns outside the control on either side. A control from 7 to 507 has its ring at x 6
        // and x 507.
        const RECT r = window_relative(ring.control);
        const int mid_x = (r.left + r.right) / 2;
        const int mid_y = (r.top + r.bottom) / 2;
        EXPECT_EQ(pixel(r.left - 1, mid_y), ring.colour) << ring.name << " left";
        EXPECT_EQ(pixel(r.right, mid_y), ring.colour) << ring.name << " right";
        EXPECT_EQ(pixel(mid_x, r.top - 1), ring.colour) << ring.name << " top";
        EXPECT_EQ(pixel(mid_x, r.bottom), ring.colour) << ring.name << " bottom";
        // A ring made of four separate lines could miss its corners, so two opposite ones are
        // sampled as well.
        EXPECT_EQ(pixel(r.left - 1, r.top - 1), ring.colour) << ring.name << " top left corner";
        EXPECT_EQ(pixel(r.right, r.bottom), ring.colour) << ring.name << " bottom right corner";
    }
}

// Nothing the paint draws reaches inside a control: the face colour that
// fills the whole window around them never shows there.
TEST_F(main_window_test, controls_are_never_overdrawn) {
    repaint();
    const WindowState& ui = window_state;
    // Handles of the twelve controls, the option buttons included. Those show the face colour
    // themselves on screen, so this test depends on pixel() reading the backing image.
    const HWND controls[] = {ui.PathEdit,   ui.BrowseButton,      ui.MaskEdit,       ui.ReplaceRadio,
                             ui.InsertBeforeRadio, ui.InsertAfterRadio, ui.CaseCheck, ui.SearchEdit,
                             ui.ReplaceEdit, ui.FindReplaceButton, ui.MinimizeButton, ui.CloseButton};
    for (HWND control : controls) {
        const RECT r = window_relative(control);
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                const COLORREF colour = pixel(x, y);
                // Fatal, so a control that is painted over reports its first bad pixel and not
                // thousands of them.
                ASSERT_NE(colour, kFace) << "control at (" << r.left << ", " << r.top << ") drawn over at ("
                                         << x << ", " << y << ")";
            }
        }
    }
}

// The box in which the label's ink is looked for. The text serves only to name the label in a
// failure message and is not itself compared with the pixels.
struct LabelCase {
    const char* text;
    int x, y, width;
    COLORREF colour;
    COLORREF shadow;
};

// True if at least one pixel of the box has exactly this colour. Blended pixels at the edges of
// letters do not count, and a width or height of zero finds nothing.
bool region_has(int left, int top, int width, int height, COLORREF colour) {
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x)
            if (pixel(x, y) == colour) return true;
    return false;
}

TEST_F(main_window_test, labels_are_drawn_in_their_colours_with_their_shadows) {
    repaint();
    // Shadow colour of the two labels in the title strip; the labels on the face have a white one.
    const COLORREF grey = RGB(160, 160, 160);
    const LabelCase labels[] = {
        {"QUILLAVER", 8, 3, 60, RGB(0, 0, 240), grey},
        {"Ver 1.2", 220, 3, 40, RGB(240, 0, 0), grey},
        {"P A T H   F O R   F I L E S :", 6, 35, 120, RGB(0, 0, 80), kWhite},
        {"M A S K :", 593, 35, 40, RGB(0, 0, 80), kWhite},
        {"I N S E R T  /  R E P L A C E   M O D E :", 6, 71, 160, RGB(0, 0, 80), kWhite},
        {"Replace", 273, 71, 40, RGB(80, 0, 0), kWhite},
        {"Insert before", 373, 71, 60, RGB(80, 0, 0), kWhite},
        {"Insert after", 473, 71, 60, RGB(80, 0, 0), kWhite},
        {"Case sensitivity", 373, 87, 60, RGB(80, 0, 0), kWhite},
        {"S E A R C H   P A T T E R N :", 6, 92, 120, RGB(0, 80, 0), kWhite},
        {"R E P L A C E   P A T T E R N :", 6, 292, 120, RGB(160, 0, 0), kWhite},
    };
    for (const auto& label : labels) {
        // Each box is 14 rows high. The shadow is looked for one pixel further right and down: for
        // the first label the text box covers x 8 to 67 and the shadow box x 9 to 68.
        EXPECT_TRUE(region_has(label.x, label.y, label.width, 14, label.colour)) << label.text;
        EXPECT_TRUE(region_has(label.x + 1, label.y + 1, label.width, 14, label.shadow))
            << label.text << " shadow";
    }
}

}  // namespace
