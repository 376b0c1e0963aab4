// Activation and the keyboard focus as Windows delivers them, and the keys
// that close a window: real input through the X server, messages as recorded.
#include <gdk/gdkkeysyms.h>

#include "test_window.h"

namespace {

// The tests clear the recorded messages just before the step they are about, cause it with real
// input or a window call, and compare what the window then received. Key presses and close
// requests are followed up by running the pending messages or by a check that the window is gone.
// SetUp leaves the window itself active with the focus, and a test that needs a control focused
// clicks it or sets the focus first. sequence picks out the kinds of interest in order, clicks_of
// counts one button's clicks, and the closing tests share one check of the whole way to
// destruction.
class focus : public window_test {
protected:
    void SetUp() override {
        window_test::SetUp();
        window = create_test_window(100, 100, 220, 80);
        ASSERT_NE(window, nullptr);
        edit = create_child("EDIT", nullptr, ES_AUTOHSCROLL, 10, 10, 100, 14, window, 1);
        push = create_child("BUTTON", "Go", BS_CENTER, 120, 10, 40, 20, window, 2);
        ::ShowWindow(window, SW_SHOW);
        ::SetForegroundWindow(window);
        ASSERT_TRUE(wait_until_on_screen(window));
    }

    // The messages of `kinds` the window received, in order.
    std::vector<RecordedMessage> sequence(std::initializer_list<UINT> kinds) {
        std::vector<RecordedMessage> found;
        // The messages are the outer loop, so the result keeps their order of arrival whatever the
        // order of kinds. A kind listed twice would bring its messages in twice.
        for (const RecordedMessage& m : recorded_messages) {
            for (UINT kind : kinds) {
                if (m.message == kind) found.push_back(m);
            }
        }
        return found;
    }

    std::size_t clicks_of(HWND button) {
        std::size_t count = 0;
        for (const RecordedMessage& m : messages_of(WM_COMMAND)) {
            // WM_COMMAND carries the control's handle in lparam and the notification code in the
            // high word of wparam, so other controls and other notifications are not counted.
            if (m.lparam == reinterpret_cast<LPARAM>(button) && HIWORD(m.wparam) == BN_CLICKED) ++count;
        }
        return count;
    }

    // WM_SYSCOMMAND with SC_CLOSE, whose default handling sends WM_CLOSE.
    void expect_closed_through_sc_close() {
        const auto steps = sequence({WM_SYSCOMMAND, WM_CLOSE});
        // Exactly one of each, and the test stops here otherwise, because the steps are indexed
        // below.
        ASSERT_EQ(steps.size(), 2u);
        // The system uses the low four bits of this wparam for itself, so they are masked off
        // before comparing.
        EXPECT_EQ(steps[0].wparam & 0xFFF0, static_cast<WPARAM>(SC_CLOSE));
        EXPECT_EQ(steps[1].message, static_cast<UINT>(WM_CLOSE));
        EXPECT_FALSE(::IsWindow(window));
    }

    HWND edit = nullptr;
    HWND push = nullptr;
};

TEST_F(focus, showing_activates_the_window_and_focuses_the_window_itself) {
    ::DestroyWindow(window);
    // SetUp's window was already shown and activated. A new one is made after this, so that the
    // record holds a first showing from its start.
    recorded_messages.clear();
    // From here edit and push name controls destroyed with the old window, so this test must not
    // use them.
    window = create_test_window(100, 100, 220, 80);
    create_child("EDIT", nullptr, ES_AUTOHSCROLL, 10, 10, 100, 14, window, 1);
    ::ShowWindow(window, SW_SHOW);
    // The focus message is the last of the four expected, so once it is there the others can be
    // checked.
    EXPECT_TRUE(wait_until("the shown window takes the focus", [] { return !messages_of(WM_SETFOCUS).empty(); }));
    const auto steps = sequence({WM_SHOWWINDOW, WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS});
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[0].message, static_cast<UINT>(WM_SHOWWINDOW));
    EXPECT_EQ(steps[1].message, static_cast<UINT>(WM_NCACTIVATE));
    EXPECT_EQ(steps[1].wparam, static_cast<WPARAM>(TRUE));
    EXPECT_EQ(steps[2].message, static_cast<UINT>(WM_ACTIVATE));
    // A high word of 0 says that the window is not minimised, and WA_ACTIVE that it was not
    // activated by a mouse click.
    EXPECT_EQ(steps[2].wparam, MAKEWPARAM(WA_ACTIVE, 0));
    EXPECT_EQ(steps[3].message, static_cast<UINT>(WM_SETFOCUS));
    EXPECT_EQ(::GetFocus(), window);
}

TEST_F(focus, a_click_moves_the_focus_with_kill_and_set_focus) {
    win32gtk_test::click(edit, 20, 5);
    EXPECT_EQ(::GetFocus(), edit);
    // Drops what the first click caused, so that the two commands below come from leaving the edit
    // and pressing the button.
    recorded_messages.clear();
    win32gtk_test::click(push, 5, 5);
    EXPECT_EQ(::GetFocus(), push);
    const auto steps = sequence({WM_COMMAND});
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].wparam, MAKEWPARAM(1, EN_KILLFOCUS)) << "the edit is told before the click";
    EXPECT_EQ(steps[1].wparam, MAKEWPARAM(2, BN_CLICKED));
    // Equal and not just containing the flag: the button has the focus and is no longer drawn
    // pushed.
    EXPECT_EQ(::SendMessageA(push, BM_GETSTATE, 0, 0), BST_FOCUS);
}

// The fault this guards against: a box closed with Enter left the focus on
// the button that opened it, and the next Space pressed it again.
// Whether the empty edit at (11, 11) in window coordinates shows its caret.
bool caret_shown(HWND window) {
    // Row 16 crosses the edit, which starts at row 11 and is 14 high. This works while the edit is
    // empty, since black text would be taken for the caret.
    for (int x = 11; x < 30; ++x) {
        if (win32gtk_test::screen_pixel(window, x, 16) == RGB(0, 0, 0)) return true;  // in the text's colour
    }
    return false;
}

TEST_F(focus, the_focused_edits_caret_blinks_on_and_off_until_the_focus_leaves) {
    win32gtk_test::click(edit, 20, 5);
    const auto shown = [&] { return caret_shown(window); };
    // Sooner than the 530 ms it would stay hidden if it started off.
    EXPECT_TRUE(win32gtk_test::run_until(shown, 400)) << "the caret shows as the focus arrives";
    // Off and then on again: seeing both changes tells a blinking caret from one that is steadily
    // shown or was hidden once.
    EXPECT_TRUE(wait_until("the caret blinks off", [&] { return !shown(); }));
    EXPECT_TRUE(wait_until("the caret blinks on again", shown));
    ::SetFocus(window);
    EXPECT_TRUE(wait_until("the caret goes with the focus", [&] { return !shown(); }));
    // Longer than the caret's 530 ms off phase: one still blinking would be back.
    win32gtk_test::run_for(600);
    EXPECT_FALSE(shown()) << "no caret without the focus";
}

TEST_F(focus, a_closed_message_box_gives_the_focus_to_the_owner_itself) {
    win32gtk_test::answer_message_boxes(IDOK);
    // Starting from either control, the focus must end on the window and not go back where it was.
    for (HWND focused : {edit, push}) {
        ::SetFocus(focused);
        // Setting the focus comes before this, so its messages do not count among the three
        // expected below.
        recorded_messages.clear();
        ::MessageBoxA(window, "Files by mask: 1", "OPERATION COMPLETED", MB_OK);
        win32gtk_test::run_pending();
        const auto steps = sequence({WM_ACTIVATE, WM_SETFOCUS});
        ASSERT_EQ(steps.size(), 3u);
        EXPECT_EQ(steps[0].wparam, MAKEWPARAM(WA_INACTIVE, 0)) << "the box takes the activation";
        EXPECT_EQ(steps[1].wparam, MAKEWPARAM(WA_ACTIVE, 0)) << "and gives it back";
        EXPECT_EQ(steps[2].message, static_cast<UINT>(WM_SETFOCUS));
        EXPECT_EQ(::GetFocus(), window);
    }
    win32gtk_test::stop_answering_message_boxes();
    recorded_messages.clear();
    // Keys go to whatever has the focus. push was the last control focused in the loop, so a focus
    // handed back to it would show up as a click here.
    win32gtk_test::press_key(GDK_KEY_space);
    win32gtk_test::press_key(GDK_KEY_Return);
    win32gtk_test::run_pending();
    EXPECT_EQ(clicks_of(push), 0u);
}

TEST_F(focus, minimising_takes_the_focus_and_restoring_gives_it_to_the_window) {
    win32gtk_test::click(edit, 20, 5);
    recorded_messages.clear();
    ::ShowWindow(window, SW_MINIMIZE);
    // Checked without running any messages first: the focus must be gone when ShowWindow returns.
    EXPECT_EQ(::GetFocus(), nullptr);
    ::ShowWindow(window, SW_RESTORE);
    win32gtk_test::run_pending();
    EXPECT_EQ(::GetFocus(), window);
    const auto activations = sequence({WM_ACTIVATE});
    ASSERT_EQ(activations.size(), 2u);
    // Only the low word is compared, because the high word of this message tells whether the
    // window is minimised.
    EXPECT_EQ(LOWORD(activations[0].wparam), WA_INACTIVE);
    EXPECT_EQ(LOWORD(activations[1].wparam), WA_ACTIVE);
}

TEST_F(focus, a_focused_push_button_is_clicked_by_space_and_not_by_enter) {
    win32gtk_test::click(push, 5, 5);
    recorded_messages.clear();
    const struct {
        unsigned key;
        std::size_t clicks;
    } cases[] = {{GDK_KEY_Return, 0}, {GDK_KEY_KP_Enter, 0}, {GDK_KEY_space, 1}};
    for (const auto& c : cases) {
        // Cleared for each key, so that a count belongs to that key alone. The click that gave the
        // button its focus was a BN_CLICKED too.
        recorded_messages.clear();
        win32gtk_test::press_key(c.key);
        win32gtk_test::run_pending();
        EXPECT_EQ(clicks_of(push), c.clicks) << "key " << std::hex << c.key;
    }
}

TEST_F(focus, alt_f4_in_an_edit_closes_the_window_through_sc_close) {
    // With the focus in the edit the key goes to a child, yet the top-level window has to be the
    // one that closes.
    win32gtk_test::click(edit, 20, 5);
    recorded_messages.clear();
    win32gtk_test::press_key(GDK_KEY_F4, GDK_KEY_Alt_L);
    win32gtk_test::run_pending();
    expect_closed_through_sc_close();
}

TEST_F(focus, alt_f4_on_the_window_itself_reaches_it_as_wm_syskeydown) {
    // No control is clicked first, so the focus is still on the window and the key message lands
    // in its own record.
    recorded_messages.clear();
    win32gtk_test::press_key(GDK_KEY_F4, GDK_KEY_Alt_L);
    win32gtk_test::run_pending();
    const auto keys = messages_of(WM_SYSKEYDOWN);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].wparam, static_cast<WPARAM>(VK_F4));
    EXPECT_NE(keys[0].lparam & (1 << 29), 0) << "the context bit: Alt is down";
    expect_closed_through_sc_close();
}

TEST_F(focus, the_desktops_close_request_takes_the_same_road) {
    recorded_messages.clear();
    // No key is involved here, but the same two messages must arrive in the same order.
    win32gtk_test::request_close(window);
    expect_closed_through_sc_close();
}

}  // namespace
