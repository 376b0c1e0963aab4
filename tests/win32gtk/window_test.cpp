// A borderless window with an edit field, a button and a painted frame, driven
// by real pointer and keyboard input.
#include <algorithm>
#include <functional>
#include <cstring>
#include <iterator>
#include <string>

#include "test_window.h"

namespace {

// The outer size, border included: one pixel on each side leaves a client area of 198 by 118.
constexpr int kWidth = 200;
constexpr int kHeight = 120;
// The paint hook receives only the top-level window, so the edit it draws around is handed over
// here.
HWND test_edit = nullptr;

// The frame: a black line on the window's edge and a red ring around the edit.
void paint_frame(HWND window) {
    // A window DC starts at the outer corner, not at the client area, so the black line can cover
    // the border itself.
    HDC dc = ::GetWindowDC(window);
    // Without a brush Rectangle draws outlines only and leaves the background inside them alone.
    HGDIOBJ old_brush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
    ::Rectangle(dc, 0, 0, kWidth, kHeight);
    RECT edit;
    ::GetWindowRect(test_edit, &edit);
    POINT corner{edit.left, edit.top};
    // The edit becomes (10, 10)-(110, 24) in client coordinates, which are used as they stand in
    // the window DC. As the client area starts at (1, 1), that puts the ring's corner one pixel
    // outside the edit at (11, 11). Rectangle leaves out its right and bottom edges, so adding 2
    // gives (112, 26) and a last drawn pixel at (111, 25), again one outside the edit.
    POINT far_corner{edit.right, edit.bottom};
    ::ScreenToClient(window, &corner);
    ::ScreenToClient(window, &far_corner);
    HPEN red = ::CreatePen(PS_SOLID, 0, RGB(255, 0, 0));
    // The old pen goes back before the red one is deleted, because a pen must not be deleted while
    // a DC has it selected.
    HGDIOBJ old_pen = ::SelectObject(dc, red);
    ::Rectangle(dc, corner.x, corner.y, far_corner.x + 2, far_corner.y + 2);
    ::SelectObject(dc, old_pen);
    ::SelectObject(dc, old_brush);
    ::DeleteObject(red);
    ::ReleaseDC(window, dc);
}

// Shows a window with its frame painted before a test body starts. The pixel and coordinate checks
// rely on the positions and sizes set here.
class borderless_window : public window_test {
protected:
    void SetUp() override {
        window_test::SetUp();
        window = create_test_window(100, 100, kWidth, kHeight, LTGRAY_BRUSH);
        ASSERT_NE(window, nullptr);
        edit = create_child("EDIT", nullptr, ES_AUTOHSCROLL, 10, 10, 100, 14, window, 1);
        button = create_child("BUTTON", "OK", BS_CENTER, 120, 10, 40, 20, window, 2);
        // Set before the paint hook is installed, because the hook measures this edit.
        test_edit = edit;
        HFONT font = ::CreateFontA(5, 5, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, FF_SWISS, "Ms Sans Serif");
        ::SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        ::SendMessageA(edit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(2, 2));
        // Installed before the window is shown, so the first paint already draws the frame.
        paint_handler = paint_frame;
        ::ShowWindow(window, SW_SHOW);
        ::SetForegroundWindow(window);
        // Pixel (10, 10) is the ring's corner; once it is red on the display, the paint hook has
        // run and its result has arrived.
        ASSERT_TRUE(wait_until("the window shows its painted ring", [this] {
            return win32gtk_test::screen_pixel(window, 10, 10) == RGB(255, 0, 0);
        }));
    }
    HWND edit = nullptr;
    HWND button = nullptr;
};

TEST_F(borderless_window, client_area_starts_one_pixel_inside_and_children_use_client_coordinates) {
    RECT window_rect;
    RECT edit_rect;
    RECT client;
    ::GetWindowRect(window, &window_rect);
    ::GetWindowRect(edit, &edit_rect);
    ::GetClientRect(window, &client);
    EXPECT_EQ(window_rect.left, 100);
    // One pixel of border and 10 of client offset: with the window at 100, the edit's left side is
    // at 111 on the screen.
    EXPECT_EQ(edit_rect.left, window_rect.left + 1 + 10);
    EXPECT_EQ(edit_rect.top, window_rect.top + 1 + 10);
    EXPECT_EQ(edit_rect.right - edit_rect.left, 100);
    EXPECT_EQ(client.right, kWidth - 2);
    EXPECT_EQ(client.bottom, kHeight - 2);
    EXPECT_EQ(::GetFocus(), window) << "no field has the focus at start";
}

// SetUp has already shown the window once and its messages are still in the list. The hide and
// show here are therefore a second round, which must add no further WM_SIZE.
TEST_F(borderless_window, the_first_show_sends_wm_size_with_the_client_size) {
    ::ShowWindow(window, SW_HIDE);
    ::ShowWindow(window, SW_SHOW);
    win32gtk_test::run_pending();
    const std::vector<RecordedMessage> sizes = messages_of(WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u) << "once, not at every show";
    EXPECT_EQ(sizes[0].wparam, static_cast<WPARAM>(SIZE_RESTORED));
    EXPECT_EQ(LOWORD(sizes[0].lparam), kWidth - 2);
    EXPECT_EQ(HIWORD(sizes[0].lparam), kHeight - 2);
}

TEST_F(borderless_window, screen_shows_one_pixel_lines_around_an_edit_of_the_exact_size) {
    // Window coordinates: the edit covers (11, 11)-(111, 25), its ring is one pixel outside.
    const struct {
        int x, y;
        COLORREF colour;
        const char* what;
    } pixels[] = {
        {0, 0, RGB(0, 0, 0), "window edge"},
        {kWidth - 1, kHeight - 1, RGB(0, 0, 0), "far window edge"},
        {1, 1, RGB(192, 192, 192), "client background"},
        {10, 10, RGB(255, 0, 0), "ring corner"},
        {111, 25, RGB(255, 0, 0), "far ring corner"},
        {60, 10, RGB(255, 0, 0), "ring top"},
        {60, 9, RGB(192, 192, 192), "above the ring"},
        {60, 25, RGB(255, 0, 0), "ring bottom: the edit is no higher than asked"},
        {111, 15, RGB(255, 0, 0), "ring right: nor wider"},
        {11, 11, RGB(255, 255, 255), "edit corner"},
        {110, 24, RGB(255, 255, 255), "far edit corner"},
        {112, 26, RGB(192, 192, 192), "outside the ring"},
    };
    // The list is captured by reference and the display read anew at each call, so this can serve
    // as a condition to poll.
    const auto shown = [&](const auto& p) { return win32gtk_test::screen_pixel(window, p.x, p.y) == p.colour; };
    // The controls may reach the display later than the frame, so all the pixels are awaited
    // together before any is judged alone.
    EXPECT_TRUE(wait_until("the edit is drawn inside its ring",
                           [&] { return std::all_of(std::begin(pixels), std::end(pixels), shown); }));
    // Saved before the single checks, so a picture exists when one of them fails.
    ASSERT_TRUE(win32gtk_test::save_screen_png(window, "borderless_window.png"));
    // The wait reports only that something differed; this pass names the pixel.
    for (const auto& p : pixels) {
        EXPECT_EQ(win32gtk_test::screen_pixel(window, p.x, p.y), p.colour) << p.what;
    }
}

TEST_F(borderless_window, clicks_and_typing_send_their_messages) {
    // Drops what creating and showing the window recorded, so the indexes below count from the
    // first click.
    recorded_messages.clear();
    win32gtk_test::click(window, 50, 80);
    win32gtk_test::click(button, 5, 5);
    win32gtk_test::click(edit, 20, 5);
    win32gtk_test::type_text("ab");
    win32gtk_test::run_pending();

    auto presses = messages_of(WM_LBUTTONDOWN);
    // Of the three clicks only the one on bare client area reaches this procedure as a press;
    // those on the button and the edit go to the controls, which report with WM_COMMAND.
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0].lparam, MAKELPARAM(50, 80));
    auto commands = messages_of(WM_COMMAND);
    // One command from the button, one for the edit gaining the focus and one for each of the two
    // letters. Only a minimum is required, so further notifications after these do no harm.
    ASSERT_GE(commands.size(), 4u);
    EXPECT_EQ(commands[0].wparam, MAKEWPARAM(2, BN_CLICKED));
    EXPECT_EQ(commands[0].lparam, reinterpret_cast<LPARAM>(button));
    EXPECT_EQ(commands[1].wparam, MAKEWPARAM(1, EN_SETFOCUS)) << "the click focuses the edit first";
    EXPECT_EQ(HIWORD(commands[2].wparam), EN_CHANGE);
    EXPECT_EQ(commands[2].lparam, reinterpret_cast<LPARAM>(edit));
    char text[16];
    EXPECT_EQ(::GetWindowTextA(edit, text, sizeof text), 2);
    EXPECT_STREQ(text, "ab");
    EXPECT_EQ(::GetFocus(), edit);
}

TEST_F(borderless_window, tab_keeps_the_focus_and_typing_stops_at_the_edit_limit) {
    win32gtk_test::click(edit, 20, 5);
    win32gtk_test::press_key(0xff09);  // Tab
    EXPECT_EQ(::GetFocus(), edit);
    // One character short of the limit of 32767, so of the three letters typed below only the
    // first fits.
    std::string nearly_full(32766, 'x');
    ::SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(nearly_full.c_str()));
    // Moves the caret behind the existing text, so the letters are typed at its end.
    win32gtk_test::press_key(0xff57);  // End
    win32gtk_test::type_text("abc");
    EXPECT_EQ(::GetWindowTextLengthA(edit), 32767);
    // The limit holds for typing only: text set by the program may be longer and must keep its
    // full length.
    std::string longer(40000, 'y');
    ::SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(longer.c_str()));
    EXPECT_EQ(::GetWindowTextLengthA(edit), 40000) << "WM_SETTEXT is not limited";
}

// create_test_window leaves the class style at zero. Without CS_DBLCLKS the second press of a
// double click arrives as a plain WM_LBUTTONDOWN.
TEST_F(borderless_window, a_double_click_without_cs_dblclks_is_two_presses) {
    recorded_messages.clear();
    win32gtk_test::double_click(window, 60, 90);
    win32gtk_test::run_pending();
    EXPECT_EQ(messages_of(WM_LBUTTONDOWN).size(), 2u);
    EXPECT_TRUE(messages_of(WM_LBUTTONDBLCLK).empty());
}

TEST_F(borderless_window, showing_the_kept_image_again_does_not_ask_for_a_paint) {
    // Forgets the paints made while SetUp showed the window.
    win32gtk_test::clear_paints();
    // What may not happen has no condition to wait for: GTK drawing the kept
    // image again, as it does for the controls drawn over it, asking for a
    // WM_PAINT. A fixed time, then, for such a paint to show.
    win32gtk_test::run_for(200);
    EXPECT_TRUE(win32gtk_test::paints().empty());
    ::InvalidateRect(window, nullptr, FALSE);
    EXPECT_TRUE(wait_until("the invalidated window is painted", [] { return !win32gtk_test::paints().empty(); }));
    // One invalidation leads to one paint; a second would mean that painting asks for itself
    // again.
    EXPECT_EQ(win32gtk_test::paints().size(), 1u);
}

// SendMessageA returns only after recording_proc has destroyed the window, so the results can be
// checked without running the message loop. The children have procedures of their own, so the list
// holds the parent's WM_DESTROY alone.
TEST_F(borderless_window, destroying_sends_wm_destroy_and_takes_the_children) {
    recorded_messages.clear();
    ::SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(messages_of(WM_DESTROY).size(), 1u);
    EXPECT_FALSE(::IsWindow(window));
    EXPECT_FALSE(::IsWindow(edit));
}

TEST_F(window_test, window_shows_the_icon_group_at_both_sizes) {
    HICON large = static_cast<HICON>(::LoadImageA(::GetModuleHandleA(nullptr), "TESTICO", IMAGE_ICON, 32, 32, 0));
    // The lower-case name must find the same resource, as resource names ignore case.
    HICON small = static_cast<HICON>(::LoadImageA(::GetModuleHandleA(nullptr), "testico", IMAGE_ICON, 16, 16, 0));
    ASSERT_NE(large, nullptr);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(win32gtk_test::icon_size(large), std::make_pair(32, 32));
    EXPECT_EQ(win32gtk_test::icon_size(small), std::make_pair(16, 16));
    // The 32-pixel image of the test icon is red, the 16-pixel one blue.
    EXPECT_EQ(win32gtk_test::icon_pixel(large, 5, 5), 0xFFC80000u);
    // These values hold alpha, red, green and blue from the top byte down, so 0xC8 in the lowest
    // byte is blue. A COLORREF would have red there.
    EXPECT_EQ(win32gtk_test::icon_pixel(small, 5, 5), 0xFF0000C8u);
    EXPECT_EQ(::LoadImageA(nullptr, "NOSUCHICON", IMAGE_ICON, 16, 16, 0), nullptr);
    // The window gets its icons from the class, which was registered with a 32-pixel icon and a
    // 16-pixel small one; they are expected back in that order.
    window = create_test_window(10, 10, 50, 50);
    auto sizes = win32gtk_test::window_icon_sizes(window);
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(sizes[0], std::make_pair(32, 32));
    EXPECT_EQ(sizes[1], std::make_pair(16, 16));
}

// ---- Buttons ----

class option_buttons : public window_test {
protected:
    void SetUp() override {
        window_test::SetUp();
        window = create_test_window(300, 100, 200, 100);
        first = create_child("BUTTON", nullptr, BS_CENTER | BS_AUTORADIOBUTTON, 10, 10, 16, 16, window, 4);
        second = create_child("BUTTON", nullptr, BS_CENTER | BS_AUTORADIOBUTTON, 40, 10, 16, 16, window, 5);
        check = create_child("BUTTON", nullptr, BS_CENTER | BS_AUTOCHECKBOX, 70, 10, 16, 16, window, 6);
        // The check box and the push button share id 6, so the tests tell their commands apart by
        // the control handle in lparam.
        push = create_child("BUTTON", "Go", BS_CENTER, 100, 10, 40, 20, window, 6);
        ::ShowWindow(window, SW_SHOW);
        ::SetForegroundWindow(window);
        // No paint hook is set here, so the wait compares the display with the window's kept image
        // instead of looking for a drawn colour.
        ASSERT_TRUE(wait_until_on_screen(window));
    }
    // BM_GETSTATE returns the check state and the focus flag in one value: a checked button with
    // the focus gives 1 + 8 = 9, and 1 once the focus has gone elsewhere.
    LRESULT state(HWND button) { return ::SendMessageA(button, BM_GETSTATE, 0, 0); }
    HWND first = nullptr;
    HWND second = nullptr;
    HWND check = nullptr;
    HWND push = nullptr;
};

TEST_F(option_buttons, set_check_changes_the_state_without_notifying) {
    recorded_messages.clear();
    ::SendMessageA(first, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(::SendMessageA(first, BM_GETCHECK, 0, 0), BST_CHECKED);
    // The two radio buttons start unchecked, and checking one by message must not touch the other.
    EXPECT_EQ(state(second), BST_UNCHECKED) << "independent buttons, none checked by the layer";
    EXPECT_TRUE(messages_of(WM_COMMAND).empty());
}

// A real click differs from BM_SETCHECK in three ways: it moves the focus, clears the other radio
// button of the group and notifies the parent. The first button is checked beforehand so that its
// clearing can be seen.
TEST_F(option_buttons, a_click_checks_takes_the_focus_and_notifies) {
    ::SendMessageA(first, BM_SETCHECK, BST_CHECKED, 0);
    recorded_messages.clear();
    win32gtk_test::click(second, 8, 8);
    EXPECT_EQ(state(second), BST_CHECKED | BST_FOCUS);
    EXPECT_EQ(state(first), BST_UNCHECKED);
    win32gtk_test::click(second, 8, 8);  // already checked: still reported
    win32gtk_test::click(check, 8, 8);
    EXPECT_EQ(state(check), BST_CHECKED | BST_FOCUS);
    // Takes the focus away from the check box, so the states read next are without the focus flag.
    win32gtk_test::click(push, 5, 5);
    EXPECT_EQ(state(second), BST_CHECKED) << "exactly 1 once the push button has the focus";
    EXPECT_EQ(state(check), BST_CHECKED);
    auto commands = messages_of(WM_COMMAND);
    // Four clicks give four commands in click order: the second radio button twice, then the check
    // box, then the push button.
    ASSERT_EQ(commands.size(), 4u);
    EXPECT_EQ(commands[0].wparam, MAKEWPARAM(5, BN_CLICKED));
    EXPECT_EQ(commands[1].lparam, reinterpret_cast<LPARAM>(second));
    EXPECT_EQ(commands[2].lparam, reinterpret_cast<LPARAM>(check));
    EXPECT_EQ(commands[3].lparam, reinterpret_cast<LPARAM>(push));
}

// BM_CLICK does its work inside SendMessageA, so states and commands can be read straight after
// it, with no pointer and no wait.
TEST_F(option_buttons, bm_click_focuses_and_notifies) {
    recorded_messages.clear();
    ::SendMessageA(second, BM_CLICK, 0, 0);
    EXPECT_EQ(state(second), BST_CHECKED | BST_FOCUS);
    ::SendMessageA(push, BM_CLICK, 0, 0);
    EXPECT_EQ(state(second), BST_CHECKED);
    EXPECT_EQ(messages_of(WM_COMMAND).size(), 2u);
}

TEST_F(option_buttons, buttons_ask_their_parent_for_colours) {
    recorded_messages.clear();
    ::InvalidateRect(first, nullptr, TRUE);
    ::InvalidateRect(push, nullptr, TRUE);
    // Builds a condition for one message and control. The inner lambda copies both, because the
    // parameters of the outer call are gone by the time the wait runs it.
    const auto asked = [](UINT message, HWND control) {
        return [=] {
            return std::any_of(recorded_messages.begin(), recorded_messages.end(), [&](const RecordedMessage& m) {
                return m.message == message && m.lparam == reinterpret_cast<LPARAM>(control);
            });
        };
    };
    // A radio button asks for its colours as a static control does; only the push button uses the
    // button message.
    EXPECT_TRUE(wait_until("the radio button asks with WM_CTLCOLORSTATIC", asked(WM_CTLCOLORSTATIC, first)));
    EXPECT_TRUE(wait_until("the push button asks with WM_CTLCOLORBTN", asked(WM_CTLCOLORBTN, push)));
}

// ---- Edits ----

TEST_F(window_test, edits_keep_their_bytes) {
    // This window is never shown: setting and reading text needs the controls, not the display.
    window = create_test_window(100, 300, 300, 200);
    HWND single = create_child("EDIT", nullptr, ES_AUTOHSCROLL, 5, 5, 200, 14, window, 1);
    HWND multi = create_child("EDIT", nullptr, ES_MULTILINE | WS_VSCROLL | WS_HSCROLL, 5, 30, 280, 150, window, 2);
    EXPECT_EQ(::GetWindowTextLengthA(single), 0) << "a null window text is empty";
    const struct {
        const char* name;
        const char* bytes;
    } cases[] = {
        {"crlf pairs", "one\r\ntwo\r\n"},
        {"not utf-8", "caf\xe9 \xff"},
        {"tab and lf", "a\tb\nc"},
    };
    for (const auto& c : cases) {
        for (HWND edit : {single, multi}) {
            ::SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.bytes));
            // Cleared for each case, so bytes left by an earlier one cannot make a failed copy
            // look right.
            char text[64] = {};
            LRESULT copied = ::SendMessageA(edit, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
            // The returned count leaves out the terminator, as strlen does.
            EXPECT_EQ(copied, static_cast<LRESULT>(std::strlen(c.bytes))) << c.name;
            EXPECT_STREQ(text, c.bytes) << c.name;
        }
    }
    char small[4];
    // The edit still holds the last case, "a\tb\nc". Four bytes take three of its characters and
    // the terminator.
    EXPECT_EQ(::SendMessageA(multi, WM_GETTEXT, sizeof small, reinterpret_cast<LPARAM>(small)), 3);
    EXPECT_STREQ(small, "a\tb") << "truncated to the buffer, terminator included";
    // A buffer of size zero has no room even for the terminator, so nothing is copied.
    EXPECT_EQ(::SendMessageA(multi, WM_GETTEXT, 0, reinterpret_cast<LPARAM>(small)), 0);
}

TEST_F(window_test, typing_in_a_multi_line_edit_inserts_lf_and_tab_and_keeps_the_focus) {
    window = create_test_window(100, 300, 300, 200);
    HWND multi = create_child("EDIT", nullptr, ES_MULTILINE | WS_VSCROLL | WS_HSCROLL, 5, 5, 280, 150, window, 2);
    ::ShowWindow(window, SW_SHOW);
    ::SetForegroundWindow(window);
    ASSERT_TRUE(wait_until_on_screen(window));
    ::SendMessageA(multi, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("x\r\n"));
    // The click gives the edit the focus, without which the typed keys would go elsewhere. The
    // text is emptied afterwards, so only typed characters are compared. Enter must add a lone LF
    // although the edit held a CRLF pair before.
    win32gtk_test::click(multi, 100, 100);
    ::SendMessageA(multi, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
    win32gtk_test::type_text("a\nb\tc");
    // The keys reach the edit through the X server, in their own time on a
    // loaded machine; a key lost or misplaced still fails the comparison.
    char text[32] = {};
    const auto typed = [&] {
        ::SendMessageA(multi, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
        // Waits for the length of five, not for the right text, so wrong characters end the wait
        // at once and show up in the comparison below.
        return std::strlen(text) >= std::strlen("a\nb\tc");
    };
    EXPECT_TRUE(wait_until("the typed keys reach the edit", typed));
    EXPECT_STREQ(text, "a\nb\tc");
    EXPECT_EQ(::GetFocus(), multi);
}


// Dark pixels of the screen inside a rectangle of window coordinates.
struct Ink {
    // The bounds start inside out, so the first dark pixel replaces all four. A right side still
    // at -1 means that no dark pixel was found.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

// Green alone decides: black text has 0 and a white or light grey ground far more than 100. An
// unreadable pixel, 0xFFFFFFFF, gives 255 and so counts as not dark.
bool dark(HWND window, int x, int y) { return GetGValue(win32gtk_test::screen_pixel(window, x, y)) < 100; }

// Returns the smallest box around the dark pixels, in window coordinates and not relative to the
// rectangle. Its right and bottom are the last dark column and row themselves. The scan stops
// before x + width: from 6 with a width of 20 it reads columns 6 to 25.
Ink ink_in(HWND window, int x, int y, int width, int height) {
    Ink ink;
    for (int j = y; j < y + height; ++j) {
        for (int i = x; i < x + width; ++i) {
            if (!dark(window, i, j)) continue;
            ink = {std::min(ink.left, i), std::min(ink.top, j), std::max(ink.right, i), std::max(ink.bottom, j)};
        }
    }
    return ink;
}

TEST_F(window_test, a_multi_line_edit_keeps_the_cell_pitch_tab_stops_and_baseline) {
    window = create_test_window(100, 300, 300, 200);
    HWND multi = create_child("EDIT", nullptr, ES_MULTILINE | WS_VSCROLL | WS_HSCROLL, 5, 5, 280, 150, window, 2);
    HFONT font = ::CreateFontA(5, 5, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, FF_SWISS, "Ms Sans Serif");
    ::SendMessageA(multi, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    ::SendMessageA(multi, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(2, 2));
    ::SendMessageA(multi, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("I\tI\t\tI\r\nI"));
    ::ShowWindow(window, SW_SHOW);
    // The edit's inside starts at (6, 6) in window coordinates.
    ASSERT_TRUE(wait_until("the edit shows its two lines", [&] {
        // White at (6, 6) shows the edit's ground is drawn, and ink from row 19 on shows the
        // second line is there, which starts 13 rows below the first.
        return on_screen(window) && win32gtk_test::screen_pixel(window, 6, 6) == RGB(255, 255, 255) &&
               ink_in(window, 6, 19, 20, 13).right != -1;
    }));
    const Ink first = ink_in(window, 6, 6, 20, 13);
    const Ink second_line = ink_in(window, 6, 19, 20, 13);
    EXPECT_EQ(first.left, 6 + 2 + 1) << "after the margin and the letter's bearing";
    // Rows count from 0, so the eleventh row of a cell starting at 6 is row 16.
    EXPECT_EQ(first.bottom, 6 + 10) << "the baseline 11 rows down the 13-pixel cell, as on Windows";
    EXPECT_EQ(second_line.top - first.top, 13) << "lines one cell apart";
    // Tab stops 32 dialog units apart: 48 pixels for an average width of 6.
    EXPECT_EQ(ink_in(window, first.left + 40, 6, 20, 13).left, first.left + 48);
    // The second gap holds two tabs, so the third letter stands at the third stop, 3 * 48 = 144
    // pixels from the first. Both scans begin 8 pixels before the expected stop, so a letter
    // placed slightly too early is still found and fails the comparison.
    EXPECT_EQ(ink_in(window, first.left + 136, 6, 20, 13).left, first.left + 144);
    ::DeleteObject(font);
}

TEST_F(window_test, a_single_line_edit_scrolls_ten_characters_at_the_end_and_keeps_its_margins) {
    window = create_test_window(100, 300, 200, 60);
    HWND single = create_child("EDIT", nullptr, ES_AUTOHSCROLL, 10, 10, 80, 14, window, 1);
    HFONT font = ::CreateFontA(5, 5, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, FF_SWISS, "Ms Sans Serif");
    ::SendMessageA(single, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    ::SendMessageA(single, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(2, 2));
    ::ShowWindow(window, SW_SHOW);
    ::SetForegroundWindow(window);
    ASSERT_TRUE(wait_until_on_screen(window));
    win32gtk_test::click(single, 40, 5);
    // The edit covers (11, 11)-(91, 25) in window coordinates; its inside
    // between the margins is (13, 11)-(89, 25). The caret is the one column
    // dark from top to bottom; the small letters stay below row 13, so only
    // the columns dark there are counted.
    const auto caret_column = [&] {
        for (int x = 11; x < 91; ++x) {
            // Row 13 is a cheap first test; only columns dark there are counted over the full
            // height.
            if (!dark(window, x, 13)) continue;
            int rows = 0;
            for (int y = 11; y < 25; ++y) rows += dark(window, x, y) ? 1 : 0;
            // The edit is 14 rows high, from 11 to 24. Ten dark rows are enough for the caret, so
            // it need not fill the whole height.
            if (rows >= 10) return x;
        }
        return -1;
    };
    ASSERT_TRUE(wait_until("the clicked edit shows its caret", [&] { return caret_column() != -1; }));
    // Each letter's wait compares with the caret's previous column, so this first one is needed
    // before anything is typed.
    int last = caret_column();
    std::vector<int> caret;  // after each letter
    // At 6 pixels a letter the 76 pixels between the margins hold 12 letters, so 24 are enough to
    // make the text scroll.
    for (int i = 0; i < 24; ++i) {
        win32gtk_test::type_text("x");
        ::SendMessageA(single, WM_SETFOCUS, 0, 0);  // shows the caret now, whatever its blink
        int shown = -1;
        ASSERT_TRUE(wait_until("the caret moves with the typed letter", [&] {
            shown = caret_column();
            // Accepts a move in either direction, because the caret goes left when the text
            // scrolls. A column equal to the last one means the letter has not been drawn yet.
            return shown != -1 && shown != last;
        })) << "letter " << i + 1;
        last = shown;
        caret.push_back(shown);
        // Columns 11 and 12 are the left margin, 89 and 90 the right one. Neither letters nor
        // caret may enter them, also after scrolling.
        for (int x : {11, 12, 89, 90}) {
            EXPECT_EQ(ink_in(window, x, 11, 1, 14).right, -1) << "margin column " << x << " after " << i + 1;
        }
    }
    // Measured on the first two letters, long before the text can scroll.
    const int advance = caret[1] - caret[0];
    ASSERT_GT(advance, 0);
    // The caret moves right with each letter, so the first pair that falls marks the scroll; the
    // iterator points at the column before it.
    const auto jump = std::adjacent_find(caret.begin(), caret.end(), std::greater<int>());
    ASSERT_NE(jump, caret.end()) << "the text never scrolled";
    // Ten letters scrolling out move the caret left by ten advances and the typed letter moves it
    // right by one. With an advance of 6 that is 60 - 6 = 54 pixels.
    EXPECT_EQ(*jump - *(jump + 1), 10 * advance - advance) << "ten letters out, the typed one in";
    EXPECT_LE(*jump, 88) << "the caret stayed inside until then";
    ::DeleteObject(font);
}

}  // namespace

// A program busy inside a message looks at its queue: PeekMessageA finds the
// first posted message in the range, takes it off only with PM_REMOVE, and
// leaves the rest for the message loop in their order.
TEST_F(borderless_window, peek_message_takes_only_what_pm_remove_asks_for) {
    // Empties the queue first, so the three messages posted below are the ones the peeks have to
    // choose from.
    win32gtk_test::run_pending();
    recorded_messages.clear();
    ::PostMessageA(window, WM_USER + 1, 0, 0);
    ::PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(5, 6));
    ::PostMessageA(window, WM_USER + 2, 0, 0);
    MSG message{};
    // The mouse message is second in the queue, so finding it shows that the range skips the one
    // before it. PM_NOREMOVE leaves it there for the later peeks.
    ASSERT_TRUE(::PeekMessageA(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_LBUTTONUP));
    EXPECT_EQ(message.hwnd, window);
    // A range from 0 to 0 means no filter.
    ASSERT_TRUE(::PeekMessageA(&message, nullptr, WM_NULL, WM_NULL, PM_NOREMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_USER + 1)) << "no range: the first of all";
    // Asks by window as well as by range, and this time takes the message off. The same range must
    // then find nothing.
    ASSERT_TRUE(::PeekMessageA(&message, window, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE));
    EXPECT_FALSE(::PeekMessageA(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE));
    EXPECT_FALSE(::PeekMessageA(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
    win32gtk_test::run_pending();
    std::vector<UINT> delivered;
    // Running the loop may deliver other messages too, so only the three posted kinds are
    // compared. The button message was taken off above and must be absent, with the other two
    // still in posting order.
    for (const RecordedMessage& m : recorded_messages) {
        if (m.message == WM_USER + 1 || m.message == WM_USER + 2 || m.message == WM_LBUTTONUP) {
            delivered.push_back(m.message);
        }
    }
    EXPECT_EQ(delivered, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
}

TEST_F(window_test, set_cursor_hands_back_the_cursor_it_replaces) {
    const HCURSOR arrow = ::LoadCursorA(nullptr, IDC_ARROW);
    const HCURSOR wait = ::LoadCursorA(nullptr, IDC_WAIT);
    ASSERT_NE(wait, nullptr);
    // The handles must differ, or the exchange below would prove nothing.
    EXPECT_NE(wait, arrow);
    // Expects the arrow to be the current cursor at this point. The second call checks the
    // exchange the other way and puts the arrow back for later tests.
    EXPECT_EQ(::SetCursor(wait), arrow);
    EXPECT_EQ(::SetCursor(arrow), wait);
}
