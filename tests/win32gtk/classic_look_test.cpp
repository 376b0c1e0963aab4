// The classic controls as the screen shows them: a multi-line edit's scroll
// bars and how they scroll, push buttons' edges, focus and press, and the
// radio and check glyphs. Pixels are checked where the look is fixed, in
// window coordinates (a control's client position plus the one-pixel border).
#include <algorithm>
#include <iterator>
#include <string>

#include "test_window.h"

namespace {

// Every look is checked by waiting until the expected colours are on the screen, because drawing
// follows input with a delay, and by comparing those colours exactly. The fixture builds one
// window with its controls, waits until it can be seen, and gives the tests probes that turn
// coordinates into colours and mouse helpers that act on the same places. The thumb probes move
// the pointer off the bars first, as hovering changes the colour they search for. The tests rest
// on the geometry constants below, so moving or resizing a control in SetUp means changing them
// and the pixel tables too.
constexpr COLORREF grey(int level) { return static_cast<COLORREF>(level) * 0x010101u; }
constexpr COLORREF kFace = grey(245);
constexpr COLORREF kFrame = grey(174);  // the scroll bar buttons' and thumb's edge

// The edit at client (10, 10), 200 by 100: its vertical bar runs down
// x 194..210 to y 94, its horizontal bar along y 94..110 to x 194.
constexpr int kBarX = 194;
// The edit starts at window row 11, so 11 + 100 - 17 = 94 is the first row of the horizontal bar;
// the same sum across, 11 + 200 - 17, gives 194.
constexpr int kBarY = 94;
// Column 202, the middle of the bar's 17 columns 194 to 210.
constexpr int kTroughMiddle = kBarX + 8;
// Row 28, the first one below the 17 rows of the up arrow.
constexpr int kTroughTop = 11 + 17;
// The bar's 84 rows run from 11 to 94. Taking off the down arrow's 17 gives 78, so row 77 is the
// last of the trough.
constexpr int kTroughBottom = 11 + 84 - 17;  // exclusive
constexpr int kHTroughLeft = 11 + 17;
// Worked like kTroughBottom: 184 columns from 11, less the right arrow's 17, give 178 as the
// exclusive end.
constexpr int kHTroughRight = 11 + 184 - 17;

class classic_look : public window_test {
protected:
    void SetUp() override {
        window_test::SetUp();
        window = create_test_window(100, 100, 300, 130);
        ASSERT_NE(window, nullptr);
        edit = create_child("EDIT", nullptr, WS_VSCROLL | WS_HSCROLL | ES_MULTILINE, 10, 10, 200, 100, window, 1);
        // Somewhere else for the focus to be, so that the scrolling test can show that using the
        // bars leaves it there.
        other_edit = create_child("EDIT", nullptr, ES_AUTOHSCROLL, 10, 112, 100, 14, window, 2);
        push = create_child("BUTTON", "Go", BS_CENTER, 220, 10, 60, 20, window, 3);
        radio = create_child("BUTTON", nullptr, BS_CENTER | BS_AUTORADIOBUTTON, 220, 40, 16, 16, window, 4);
        check = create_child("BUTTON", nullptr, BS_CENTER | BS_AUTOCHECKBOX, 220, 60, 16, 16, window, 5);
        ::ShowWindow(window, SW_SHOW);
        ::SetForegroundWindow(window);
        // The probes read the screen and not a backing image, so no pixel means anything before
        // the window is visible there.
        ASSERT_TRUE(wait_until_on_screen(window));
    }
    COLORREF pixel(int x, int y) { return win32gtk_test::screen_pixel(window, x, y); }
    // Takes a pixel inside a control. The control's corner goes from screen to client coordinates,
    // and the added 1 is the window's border: pixel (0, 0) of the push button at client (220, 10)
    // is read at window (221, 11).
    COLORREF pixel_of(HWND control, int x, int y) {
        RECT area;
        ::GetWindowRect(control, &area);
        POINT corner{area.left, area.top};
        ::ScreenToClient(window, &corner);
        return pixel(corner.x + 1 + x, corner.y + 1 + y);
    }
    // Under the pointer the bars turn blue: the pointer leaves them first.
    void pointer_away() { win32gtk_test::mouse_move(window, 250, 100); }
    // The first row (or column) of the thumb's edge in the trough, or -1;
    // -1 too while the thumb is still blue from the pointer.
    int thumb_top() {
        pointer_away();
        // The search starts below the up arrow and stops before the down arrow, because their
        // edges have the thumb's edge colour and would be taken for it.
        for (int y = kTroughTop; y < kTroughBottom; ++y) {
            if (pixel(kTroughMiddle, y) == kFrame) return y;
        }
        return -1;
    }
    // The same search along row 102, the middle of the horizontal bar.
    int thumb_left() {
        pointer_away();
        for (int x = kHTroughLeft; x < kHTroughRight; ++x) {
            if (pixel(x, kBarY + 8) == kFrame) return x;
        }
        return -1;
    }
    void set_lines(int count, const std::string& line) {
        std::string text;
        for (int i = 0; i < count; ++i) text += line + "\r\n";
        ::SetWindowTextA(edit, text.c_str());
    }
    // Takes window coordinates like the probes, while click takes client ones, hence one less each
    // way: (202, 86) is clicked at client (201, 85).
    void click_at(int x, int y) { win32gtk_test::click(window, x - 1, y - 1); }
    HWND edit = nullptr;
    HWND other_edit = nullptr;
    HWND push = nullptr;
    HWND radio = nullptr;
    HWND check = nullptr;
};

TEST_F(classic_look, scroll_bars_are_17_pixels_with_arrows_and_no_thumb_while_nothing_scrolls) {
    EXPECT_EQ(::GetSystemMetrics(SM_CXVSCROLL), 17);
    EXPECT_EQ(::GetSystemMetrics(SM_CYHSCROLL), 17);
    ::SetWindowTextA(edit, "one line");
    const struct {
        int x, y;
        COLORREF colour;
        const char* what;
    } pixels[] = {
        {kBarX - 1, 40, RGB(255, 255, 255), "the text area ends before the bar"},
        {kBarX, 11, kFace, "the up arrow's rounded corner"},
        {kBarX + 8, 11, kFrame, "the up arrow's top edge"},
        {kBarX + 8, 11 + 7, grey(68), "the up arrow's point"},
        {kBarX + 8, 11 + 84 - 17 + 9, grey(72), "the down arrow's point"},
        {11 + 7, kBarY + 8, grey(67), "the left arrow's point"},
        {210, 110, kFace, "the corner box"},
        {kBarX + 1, kBarY + 1, kFace, "the corner box meets both bars"},
    };
    // The wait needs all the pixels right at one moment. The loop after it checks them again one
    // by one, so that a failure names the part that is wrong.
    EXPECT_TRUE(wait_until("the bars are drawn", [&] {
        return std::all_of(std::begin(pixels), std::end(pixels),
                           [&](const auto& p) { return pixel(p.x, p.y) == p.colour; });
    }));
    for (const auto& p : pixels) EXPECT_EQ(pixel(p.x, p.y), p.colour) << p.what;
    // Client (201, 18) is window (202, 19), well inside the up arrow, whose top edge is then read
    // at row 11.
    win32gtk_test::mouse_move(window, kBarX + 8 - 1, 11 + 8 - 1);
    EXPECT_TRUE(wait_until("the arrow under the pointer turns blue",
                           [&] { return pixel(kBarX + 8, 11) == RGB(48, 150, 250); }));
    pointer_away();
    // This comes before the thumb checks because they expect -1, which a thumb still blue from the
    // pointer would give as well.
    EXPECT_TRUE(
        wait_until("the arrow turns back once the pointer leaves", [&] { return pixel(kBarX + 8, 11) == kFrame; }));
    EXPECT_EQ(thumb_top(), -1) << "no thumb while the text fits";
    EXPECT_EQ(thumb_left(), -1);
}

TEST_F(classic_look, arrows_the_trough_and_a_dragged_thumb_scroll_the_text) {
    ::SetFocus(other_edit);
    // The text must overflow both ways, since the test goes on to use both bars.
    set_lines(12, "a line long enough to be wider than the edit field is, so that it scrolls across");
    ASSERT_TRUE(wait_until("a thumb at the top once there is something to scroll",
                           [&] { return thumb_top() == kTroughTop; }));
    // Row 86, the middle of the down arrow's rows 78 to 94.
    click_at(kTroughMiddle, 11 + 84 - 9);  // the down arrow
    ASSERT_TRUE(wait_until("the down arrow moves the thumb down", [&] { return thumb_top() > kTroughTop; }));
    // Kept as the mark to beat: the click in the trough has to move the thumb beyond what the
    // arrow did.
    const int after_arrow = thumb_top();
    click_at(kTroughMiddle, kTroughBottom - 2);  // the trough below the thumb
    ASSERT_TRUE(wait_until("the trough below moves it further", [&] { return thumb_top() > after_arrow; }));

    // Takes hold of the thumb two rows below its top edge. thumb_top moves the pointer away, but
    // as an argument it is worked out before the button goes down, so it does not disturb the
    // drag.
    win32gtk_test::mouse_down(window, kTroughMiddle - 1, thumb_top() + 2 - 1);
    // Ends at window row 28. Held two rows down, the thumb would have its top at 26, so it has to
    // stop at the trough's start.
    win32gtk_test::mouse_move(window, kTroughMiddle - 1, kTroughTop - 1);
    win32gtk_test::mouse_up();
    EXPECT_TRUE(wait_until("the thumb dragged back to the top", [&] { return thumb_top() == kTroughTop; }));

    ASSERT_TRUE(wait_until("a thumb at the left of the other bar", [&] { return thumb_left() == kHTroughLeft; }));
    for (int i = 0; i < 3; ++i) click_at(kHTroughRight + 8, kBarY + 8);  // the right arrow
    EXPECT_TRUE(wait_until("the right arrow moves it right", [&] { return thumb_left() > kHTroughLeft; }));
    // The focus was put there before the first click, so this covers the arrows, the trough and
    // the drag together.
    EXPECT_EQ(::GetFocus(), other_edit) << "the bars do not take the focus";
}

TEST_F(classic_look, push_buttons_have_classic_edges_a_dotted_focus_ring_and_sink_when_pressed) {
    const COLORREF highlight = grey(255);
    const COLORREF light = grey(227);
    const COLORREF shadow = grey(166);
    const COLORREF dark = grey(106);
    struct edge_colours {
        int x, y;
        COLORREF raised, sunken;
    };
    // The button is 60 by 20, so (59, 19) is its last pixel and (58, 18) lies on the inner edge.
    // Pressing swaps the two outer colours with each other and the two inner ones likewise, as if
    // the light came from the other side.
    const edge_colours edges[] = {
        {0, 0, highlight, dark}, {1, 1, light, shadow}, {59, 19, dark, highlight}, {58, 18, shadow, light},
        {30, 0, highlight, dark}, {0, 10, highlight, dark}, {30, 1, light, shadow}, {58, 10, shadow, light},
    };
    // Makes a condition for wait_until out of the column to compare. The inner lambda copies
    // state, because the parameter is gone by the time the condition runs.
    const auto shows = [&](COLORREF edge_colours::*state) {
        return [&, state] {
            return std::all_of(std::begin(edges), std::end(edges),
                               [&](const edge_colours& e) { return pixel_of(push, e.x, e.y) == e.*state; });
        };
    };
    EXPECT_TRUE(wait_until("the button is drawn raised", shows(&edge_colours::raised)));
    for (const auto& e : edges) EXPECT_EQ(pixel_of(push, e.x, e.y), e.raised) << e.x << "," << e.y;
    EXPECT_EQ(pixel_of(push, 3, 2), kFace) << "no focus ring without the focus";

    ::SetFocus(push);
    // The inverted face colour: 255 - 245 = 10.
    EXPECT_TRUE(wait_until("the focused button shows its ring", [&] { return pixel_of(push, 3, 2) == grey(10); }))
        << "every other pixel of the ring inverted";
    // The dots alternate: (2, 2) keeps the face colour beside the inverted (3, 2), and (2, 17) on
    // the ring's bottom row is inverted again.
    EXPECT_EQ(pixel_of(push, 2, 2), kFace);
    EXPECT_EQ(pixel_of(push, 2, 17), grey(10));

    win32gtk_test::mouse_down(push, 30, 10);
    EXPECT_TRUE(wait_until("the pressed button is drawn sunken", shows(&edge_colours::sunken)));
    for (const auto& e : edges) EXPECT_EQ(pixel_of(push, e.x, e.y), e.sunken) << e.x << "," << e.y;
    win32gtk_test::mouse_move(push, 100, 10);  // away, so the release clicks nothing
    win32gtk_test::mouse_up();
    EXPECT_TRUE(wait_until("the let-go button rises", [&] { return pixel_of(push, 0, 0) == highlight; }));
}

TEST_F(classic_look, radio_rings_show_a_dot_and_check_boxes_a_tick_when_checked) {
    // The 13-pixel cell sits one row down in a 16-pixel control.
    const COLORREF black = grey(0);
    const COLORREF white = grey(255);
    // Holds the address of the fixture's handle, so the handle is read when a pixel is checked.
    struct Glyph {
        HWND* control;
        int x, y;
        COLORREF unchecked, checked;
        const char* what;
    };
    // Rows with the same colour twice are parts that checking must leave alone. The dot is probed
    // at (6, 7): the middle of a 13-pixel cell is 6 both ways, and the cell starts one row down.
    const Glyph glyphs[] = {
        {&radio, 5, 2, grey(166), grey(166), "ring top"},
        {&radio, 2, 6, grey(106), grey(106), "ring inside edge"},
        {&radio, 6, 7, white, black, "dot"},
        {&radio, 4, 6, white, white, "dot corner left out"},
        {&check, 0, 5, grey(166), grey(166), "box outside edge"},
        {&check, 1, 5, grey(106), grey(106), "box inside edge"},
        {&check, 12, 5, white, white, "box right edge"},
        {&check, 3, 7, white, black, "tick's left end"},
        {&check, 9, 4, white, black, "tick's right end"},
        {&check, 3, 4, white, white, "above the tick"},
    };
    // Picks the column to compare, as in the push button test, and likewise keeps its own copy of
    // state.
    const auto shows = [&](COLORREF Glyph::*state) {
        return [&, state] {
            return std::all_of(std::begin(glyphs), std::end(glyphs),
                               [&](const Glyph& g) { return pixel_of(*g.control, g.x, g.y) == g.*state; });
        };
    };
    EXPECT_TRUE(wait_until("the glyphs are drawn unchecked", shows(&Glyph::unchecked)));
    for (const Glyph& g : glyphs) EXPECT_EQ(pixel_of(*g.control, g.x, g.y), g.unchecked) << g.what;
    ::SendMessageA(radio, BM_SETCHECK, BST_CHECKED, 0);
    ::SendMessageA(check, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_TRUE(wait_until("the glyphs are drawn checked", shows(&Glyph::checked)));
    for (const Glyph& g : glyphs) EXPECT_EQ(pixel_of(*g.control, g.x, g.y), g.checked) << g.what;
}

}  // namespace
