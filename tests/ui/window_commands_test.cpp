// The main window's controls and messages: positions, the radio buttons kept
// exclusive, the drag strip, control colours, and a run from the form ending
// in the report or an error box.
#include <gdk/gdk.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "main_window_fixture.h"
#include "tests/test_files.h"

namespace {

using ui_test::is_checked;
using ui_test::main_window_test;
using ui_test::set_text;
using ui_test::text_of;
using ui_test::window_relative;
using window_waits::wait_until;

// Needs the window where start-up put it. The window is shared by the whole program and
// dragging_the_top_strip_moves_the_window leaves it displaced, so this test has to run before that
// one.
TEST_F(main_window_test, window_is_centred_and_controls_sit_one_pixel_inside_it) {
    RECT main_rect;
    ::GetWindowRect(window_state.main_window, &main_rect);
    // Integer halves of the space left over: on a 1280 by 1024 screen the corner lies at 290, 252.
    EXPECT_EQ(main_rect.left, (::GetSystemMetrics(SM_CXSCREEN) - 700) / 2);
    EXPECT_EQ(main_rect.top, (::GetSystemMetrics(SM_CYSCREEN) - 520) / 2);
    EXPECT_EQ(main_rect.right - main_rect.left, 700);
    EXPECT_EQ(main_rect.bottom - main_rect.top, 520);

    const WindowState& ui = window_state;
    const struct {
        const char* name;
        HWND control;
        int x, y, width, height;
    } controls[] = {
        {"PathEdit", ui.PathEdit, 6, 50, 500, 14},
        {"BrowseButton", ui.BrowseButton, 509, 50, 14, 14},
        {"MaskEdit", ui.MaskEdit, 594, 50, 98, 14},
        {"ReplaceRadio", ui.ReplaceRadio, 256, 71, 16, 16},
        {"InsertBeforeRadio", ui.InsertBeforeRadio, 356, 71, 16, 16},
        {"InsertAfterRadio", ui.InsertAfterRadio, 456, 71, 16, 16},
        {"CaseCheck", ui.CaseCheck, 357, 85, 16, 16},
        {"SearchEdit", ui.SearchEdit, 6, 107, 686, 180},
        {"ReplaceEdit", ui.ReplaceEdit, 6, 307, 686, 180},
        {"FindReplaceButton", ui.FindReplaceButton, 300, 492, 150, 20},
        {"MinimizeButton", ui.MinimizeButton, 661, 3, 16, 16},
        {"CloseButton", ui.CloseButton, 679, 3, 16, 16},
    };
    for (const auto& c : controls) {
        // Fatal, because a null handle has no rectangle to measure.
        ASSERT_NE(c.control, nullptr) << c.name;
        const RECT r = window_relative(c.control);
        // The table holds positions inside the window's one-pixel border, while window_relative()
        // counts from its outer corner. PathEdit at 6, 50 is therefore found at 7, 51.
        EXPECT_EQ(r.left, c.x + 1) << c.name;
        EXPECT_EQ(r.top, c.y + 1) << c.name;
        EXPECT_EQ(r.right - r.left, c.width) << c.name;
        EXPECT_EQ(r.bottom - r.top, c.height) << c.name;
    }
    EXPECT_EQ(text_of(ui.FindReplaceButton), "F I N D   and   R E P L A C E");
}

TEST_F(main_window_test, window_shows_both_icon_images_of_the_drawn_icon) {
    const auto sizes = win32gtk_test::window_icon_sizes(window_state.main_window);
    // The order matters in this comparison: the 32 pixel image comes before the 16 pixel one.
    const std::vector<std::pair<int, int>> expected = {{32, 32}, {16, 16}};
    EXPECT_EQ(sizes, expected);

    // Each size is its own drawing: the red edited line lies on different rows.
    constexpr unsigned kEditRed = 0xFFD20000;
    const struct {
        // A point on the red line in each image. Halving row 17 of the large image would give row
        // 8, yet the small one is sampled on row 9.
        int size, edit_x, edit_y;
    } images[] = {{32, 20, 17}, {16, 8, 9}};
    for (const auto& image : images) {
        const auto icon = static_cast<HICON>(
            ::LoadImageA(window_state.instance, "MAINICO", IMAGE_ICON, image.size, image.size, LR_DEFAULTCOLOR));
        ASSERT_NE(icon, nullptr) << image.size;
        EXPECT_EQ(win32gtk_test::icon_size(icon), std::make_pair(image.size, image.size));
        EXPECT_EQ(win32gtk_test::icon_pixel(icon, image.edit_x, image.edit_y), kEditRed) << image.size;
        // Shifting by 24 bits leaves only the alpha, and zero in the top right corner means fully
        // transparent there, whatever colour is stored.
        EXPECT_EQ(win32gtk_test::icon_pixel(icon, image.size - 1, 0) >> 24, 0u) << image.size << " corner is clear";
    }
}

// Clicks through the buttons from different starting states, including a click on one already
// checked, and finishes on ReplaceRadio so the shared window is left in that mode.
TEST_F(main_window_test, clicking_each_radio_button_leaves_exactly_it_checked) {
    const WindowState& ui = window_state;
    const HWND radios[] = {ui.ReplaceRadio, ui.InsertBeforeRadio, ui.InsertAfterRadio};
    // Each one in turn, then the already checked one again.
    const HWND clicks[] = {ui.InsertAfterRadio, ui.InsertBeforeRadio, ui.ReplaceRadio, ui.ReplaceRadio,
                           ui.InsertBeforeRadio, ui.InsertAfterRadio};
    for (HWND clicked : clicks) {
        ::SendMessageA(clicked, BM_CLICK, 0, 0);
        win32gtk_test::run_pending();
        // All three are looked at after every click, so a second button left checked fails just as
        // a missing check does.
        for (HWND radio : radios) EXPECT_EQ(is_checked(radio), radio == clicked);
    }
    ::SendMessageA(ui.ReplaceRadio, BM_CLICK, 0, 0);
    win32gtk_test::run_pending();
}

// The posted caption press stays in the queue, ahead of a marker posted after it.
std::vector<MSG> messages_posted_by(UINT message, LPARAM lparam) {
    // Empties the queue first, so that older messages are not taken for ones caused by this call.
    win32gtk_test::run_pending();
    ::SendMessageA(window_state.main_window, message, MK_LBUTTON, lparam);
    ::PostMessageA(window_state.main_window, WM_NULL, 0, 0x7E55);
    std::vector<MSG> posted;
    MSG got;
    // Messages are taken out but never dispatched, so a caption press is recorded without starting
    // a real move. GetMessageA returns 0 for WM_QUIT and -1 on an error, and both end the loop.
    while (::GetMessageA(&got, nullptr, 0, 0) > 0) {
        // Both the message and its parameter must match, so another WM_NULL does not end the
        // collection early.
        if (got.message == WM_NULL && got.lParam == 0x7E55) break;
        posted.push_back(got);
    }
    return posted;
}

TEST_F(main_window_test, a_press_above_row_12_starts_a_move_and_lower_does_nothing) {
    const struct {
        // Rows 11 and 12 are the two sides of the limit: 11 still moves the window and 12 no
        // longer does.
        int y;
        bool moves;
    } cases[] = {{0, true}, {11, true}, {12, false}, {200, false}};
    for (const auto& c : cases) {
        // Packs x into the low word and y into the high one: 150, 11 becomes 11 * 65536 + 150 =
        // 721046.
        const LPARAM where = MAKELPARAM(150, c.y);
        bool caption_press = false;
        for (const MSG& m : messages_posted_by(WM_LBUTTONDOWN, where)) {
            // The queue may hold unrelated messages as well, and these say nothing about the move.
            if (m.message != WM_NCLBUTTONDOWN) continue;
            // The press must go to the main window as a caption hit and carry the same packed
            // position as the original click.
            caption_press = m.hwnd == window_state.main_window && m.wParam == HTCAPTION && m.lParam == where;
        }
        EXPECT_EQ(caption_press, c.moves) << "press at y " << c.y;
    }
}

// GDK holds the pointer once it has the press, and the same run of pending
// work delivers the caption press the window posts for it, which begins the
// move. A motion before that would move nothing.
bool pointer_held() {
    GdkDisplay* display = gdk_display_get_default();
    return gdk_display_device_is_grabbed(display, gdk_seat_get_pointer(gdk_display_get_default_seat(display)));
}

TEST_F(main_window_test, dragging_the_top_strip_moves_the_window) {
    RECT before, after;
    ::GetWindowRect(window_state.main_window, &before);
    // Row 5 lies within the strip above row 12 that starts a move.
    win32gtk_test::mouse_down(window_state.main_window, 450, 5);
    ASSERT_TRUE(wait_until("the press on the top strip begins a move", pointer_held));
    // The pointer goes from 450, 5 to 480, 25, which is the 30 and 20 pixels the window has to
    // travel.
    win32gtk_test::mouse_move(window_state.main_window, 480, 25);
    win32gtk_test::mouse_up();
    // The move arrives some time after the motion, so the position is read again on each try. The
    // last reading stays in after for the exact checks below.
    EXPECT_TRUE(wait_until("the window follows the pointer", [&] {
        ::GetWindowRect(window_state.main_window, &after);
        return after.left != before.left && after.top != before.top;
    }));
    EXPECT_EQ(after.left - before.left, 30);
    EXPECT_EQ(after.top - before.top, 20);
}

TEST_F(main_window_test, fields_and_option_buttons_show_their_background_colours) {
    const WindowState& ui = window_state;
    const struct {
        const char* name;
        HWND control;
        COLORREF colour;
    } cases[] = {
        {"PathEdit", ui.PathEdit, RGB(240, 240, 240)},
        {"SearchEdit", ui.SearchEdit, RGB(240, 240, 240)},
        {"ReplaceRadio", ui.ReplaceRadio, RGB(224, 224, 224)},
        {"CaseCheck", ui.CaseCheck, RGB(224, 224, 224)},
    };
    // A corner pixel: inside the control, clear of the radio's circle and the text.
    const auto corner_colour = [&](HWND control) {
        const RECT r = window_relative(control);
        return win32gtk_test::screen_pixel(ui.main_window, r.left + 1, r.top + 1);
    };
    EXPECT_TRUE(wait_until("the controls show their colours", [&] {
        return std::all_of(std::begin(cases), std::end(cases),
                           [&](const auto& c) { return corner_colour(c.control) == c.colour; });
    }));
    // The wait only says that some colour was wrong; this pass names the control.
    for (const auto& c : cases) EXPECT_EQ(corner_colour(c.control), c.colour) << c.name;
}

// The form as a user leaves it before pressing the button.
struct Form {
    std::string path, mask, search, replace;
    // Handle of the radio button to click for the wanted mode.
    HWND mode;
    bool case_sensitive;
};

// Base for tests that press the main button. Message boxes are answered automatically while a test
// runs, and their records are how the outcome is read.
class form_run : public main_window_test {
protected:
    void SetUp() override {
        main_window_test::SetUp();
        win32gtk_test::clear_message_boxes();
        // A message box is modal, so without an automatic answer the press would wait for a user.
        win32gtk_test::answer_message_boxes(IDOK);
    }
    void TearDown() override {
        // Runs after a failed test too, so the automatic answers do not carry over to other tests.
        win32gtk_test::stop_answering_message_boxes();
    }

    // Fills the controls, presses the button and returns the one box it showed.
    win32gtk_test::MessageBoxRecord press(const Form& form) {
        const WindowState& ui = window_state;
        set_text(ui.PathEdit, form.path);
        set_text(ui.MaskEdit, form.mask);
        set_text(ui.SearchEdit, form.search);
        set_text(ui.ReplaceEdit, form.replace);
        ::SendMessageA(form.mode, BM_CLICK, 0, 0);
        // A click flips the box, so it is sent only when the present state differs from the wanted
        // one. The state left by the previous form would otherwise be reversed by mistake.
        if (is_checked(ui.CaseCheck) != form.case_sensitive) ::SendMessageA(ui.CaseCheck, BM_CLICK, 0, 0);
        win32gtk_test::run_pending();
        // Cleared just before the press, so a box found afterwards belongs to this form.
        win32gtk_test::clear_message_boxes();
        ::SendMessageA(ui.FindReplaceButton, BM_CLICK, 0, 0);
        EXPECT_TRUE(
            wait_until("the press shows a message box", [] { return !win32gtk_test::message_boxes().empty(); }));
        EXPECT_EQ(win32gtk_test::message_boxes().size(), 1u);
        // After a timeout there is no first element to take, so an empty record is returned and
        // the caller's comparisons fail in an orderly way.
        return win32gtk_test::message_boxes().empty() ? win32gtk_test::MessageBoxRecord{}
                                                       : win32gtk_test::message_boxes().front();
    }

    TempFolder folder_;
};

// The rows share one folder and one window. In the first, "hello" matches both words of "Hello
// hello" whatever their case; in the second the exact search leaves "Hello" alone. In the last,
// the CR LF inside the match is replaced by the one in the new text and the final bare LF stays.
TEST_F(form_run, a_run_rewrites_the_files_and_shows_the_report) {
    const WindowState& ui = window_state;
    const struct {
        const char* what;
        HWND mode;
        bool case_sensitive;
        std::string search, replace, before, after;
    } cases[] = {
        {"replace, case-folded", ui.ReplaceRadio, false, "hello", "bye", "Hello hello", "bye bye"},
        {"replace, exact", ui.ReplaceRadio, true, "hello", "bye", "Hello hello", "Hello bye"},
        {"replace with nothing deletes", ui.ReplaceRadio, false, "l", "", "hello", "heo"},
        {"insert before", ui.InsertBeforeRadio, false, "b", "<", "abc", "a<bc"},
        {"insert after", ui.InsertAfterRadio, false, "b", ">", "abc", "ab>c"},
        {"patterns of several lines, CR LF kept", ui.ReplaceRadio, false, "a\r\nb", "x\r\ny", "a\r\nb\n",
         "x\r\ny\n"},
    };
    for (const auto& c : cases) {
        // Written anew for every row, since the previous run changed one.txt.
        write_file(folder_ / "one.txt", c.before);
        // Has the same matching content but a name outside the mask, so any edit to it shows that
        // the mask was not applied.
        write_file(folder_ / "other.md", c.before);
        const auto box = press({folder_.path().string(), "*.txt", c.search, c.replace, c.mode, c.case_sensitive});
        EXPECT_EQ(box.owner, ui.main_window) << c.what;
        EXPECT_EQ(box.caption, "OPERATION COMPLETED") << c.what;
        EXPECT_EQ(box.icon, "information") << c.what;
        // Counts files, not matches: the first row replaces two words and still reports one file
        // changed.
        EXPECT_EQ(box.text, "Files by mask:1\nFiles changed:1\nErors I/O:0") << c.what;
        EXPECT_EQ(read_file(folder_ / "one.txt"), c.after) << c.what;
        EXPECT_EQ(read_file(folder_ / "other.md"), c.before) << c.what;
    }
}

// Several rows break more than one rule, which fixes the order of the checks. The empty form
// reports the mask, and a missing folder with an empty search reports the search pattern, so the
// path is checked after both. The third row shows that an insert needs a text, whereas replacing
// with nothing is allowed and deletes.
TEST_F(form_run, an_invalid_form_shows_the_first_failing_check_in_an_error_box) {
    const WindowState& ui = window_state;
    const std::string folder = folder_.path().string();
    const struct {
        Form form;
        const char* text;
    } cases[] = {
        {{"", "", "", "", ui.ReplaceRadio, false}, "MASK does not specify!\n\nExample: *.txt"},
        {{"/no/such/folder", "*.txt", "", "x", ui.ReplaceRadio, false}, "Search pattern does not specify!"},
        {{folder, "*.txt", "a", "", ui.InsertBeforeRadio, false}, "Past text does not specify!"},
        {{"/no/such/folder", "*.txt", "a", "b", ui.ReplaceRadio, false}, "Path not found!"},
    };
    for (const auto& c : cases) {
        const auto box = press(c.form);
        EXPECT_EQ(box.owner, ui.main_window) << c.text;
        EXPECT_EQ(box.caption, "Error!") << c.text;
        EXPECT_EQ(box.icon, "warning") << c.text;
        EXPECT_EQ(box.text, c.text);
    }
}

// Pasted texts longer than 259 bytes are read whole and refused: cut, the
// path would name folder_ and the mask would take one.txt.
TEST_F(form_run, a_path_or_mask_longer_than_259_bytes_is_refused_and_nothing_is_edited) {
    const WindowState& ui = window_state;
    // Spells the existing folder in exactly 259 bytes, as each "/." leads back to the same folder.
    // A path of 20 bytes grows to 258 and gets one more slash; one of 21 bytes reaches 259 in the
    // loop.
    std::string folder_in_259 = folder_.path().string();
    while (folder_in_259.size() + 2 <= 259) folder_in_259 += "/.";
    folder_in_259.resize(259, '/');
    // Five characters and 254 question marks make 259, so the "z" added below is byte 260.
    const std::string mask_in_259 = "*.txt" + std::string(254, '?');
    const struct {
        Form form;
        const char* text;
    } cases[] = {
        {{folder_in_259 + "/elsewhere", "*.txt", "a", "b", ui.ReplaceRadio, false}, "Path not found!"},
        {{folder_.path().string(), mask_in_259 + "z", "a", "b", ui.ReplaceRadio, false}, "MASK is too long!"},
    };
    for (const auto& c : cases) {
        // The form asks for "a" to become "b", so a run that went ahead on a shortened path or
        // mask would change this content.
        write_file(folder_ / "one.txt", "a");
        const auto box = press(c.form);
        EXPECT_EQ(box.caption, "Error!") << c.text;
        EXPECT_EQ(box.text, c.text);
        EXPECT_EQ(read_file(folder_ / "one.txt"), "a") << c.text;
    }
}

}  // namespace
