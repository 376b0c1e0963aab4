// Each field's one-level undo against what the Windows build's edit control
// does under Wine with the same keys: which keys make one change, what the
// first Ctrl+Z puts back and selects, and that a second Ctrl+Z redoes it.
#include <vector>

#include "tests/ui/main_window_fixture.h"

namespace {

using ui_test::main_window_test;
using ui_test::set_text;
using ui_test::text_of;

// Key values above 0xff00 are X11 keysyms. Plain letters such as 'z' are passed as their own
// character code instead.
constexpr unsigned kHome = 0xff50, kLeft = 0xff51, kRight = 0xff53, kEnd = 0xff57;
constexpr unsigned kBackSpace = 0xff08, kDelete = 0xffff;
constexpr unsigned kShift = 0xffe1, kControl = 0xffe3;

// Typed text, or a key with a modifier held around it.
struct Action {
    // Non-null marks typed text, and take() then ignores key and held.
    const char* text;
    unsigned key;
    // Zero when no modifier is held. take() also reads kControl here as a sign that the clipboard
    // may be involved.
    unsigned held;
};
Action typed(const char* text) { return {text, 0, 0}; }
Action key(unsigned keyval, unsigned held = 0) { return {nullptr, keyval, held}; }
Action control(char letter) { return {nullptr, static_cast<unsigned>(letter), kControl}; }

// What a field holds at one moment, with the selection as EM_GETSEL gives it. Equal start and end
// mean a bare caret, as in {"hel", 3, 3}.
struct Shown {
    std::string text;
    DWORD start;
    DWORD end;
};

// One row of the table: edited is the text after the actions, undone the state after the first
// Ctrl+Z and redone the state after the second. In "typing elsewhere", "helloab" has its caret at
// 7, three Lefts bring it to 4, and the X gives "hellXoab". The undo then takes back the X alone
// and leaves the caret at 4.
struct UndoCase {
    const char* what;
    const char* initial;
    std::vector<Action> actions;
    std::string edited;
    Shown undone;
    Shown redone;
};

// Measured on the Windows build under Wine (xdotool on Xvfb, the text and
// EM_GETSEL read after each step).
const std::vector<UndoCase> kCases = {
    {"typing", "", {typed("abc")}, "abc", {"", 0, 0}, {"abc", 0, 3}},
    {"typing elsewhere starts a new change", "hello", {key(kEnd), typed("ab"), key(kLeft), key(kLeft), key(kLeft), typed("X")},
     "hellXoab", {"helloab", 4, 4}, {"hellXoab", 4, 5}},
    {"typing on where it ended, the caret moved meanwhile", "hello", {key(kEnd), typed("ab"), key(kLeft), key(kRight), typed("c")},
     "helloabc", {"hello", 5, 5}, {"helloabc", 5, 8}},
    {"backspaces", "hello", {key(kEnd), key(kBackSpace), key(kBackSpace)}, "hel", {"hello", 3, 5}, {"hel", 3, 3}},
    {"a backspace after typing", "hello", {key(kEnd), typed("abc"), key(kBackSpace)},
     "helloab", {"helloabc", 7, 8}, {"helloab", 7, 7}},
    {"typing after a backspace", "hello", {key(kEnd), key(kBackSpace), typed("XY")}, "hellXY", {"hello", 4, 5}, {"hellXY", 4, 6}},
    {"deletes", "hello", {key(kHome), key(kDelete), key(kDelete)}, "llo", {"hello", 0, 2}, {"llo", 0, 0}},
    {"a delete and a backspace", "hello", {key(kHome), key(kRight), key(kRight), key(kDelete), key(kBackSpace)},
     "hlo", {"hello", 1, 3}, {"hlo", 1, 1}},
    {"a selection deleted beside a backspace", "hello",
     {key(kEnd), key(kBackSpace), key(kLeft, kShift), key(kLeft, kShift), key(kBackSpace)}, "he", {"hello", 2, 5}, {"he", 2, 2}},
    {"typing over a selection", "hello", {key(kEnd), key(kLeft, kShift), key(kLeft, kShift), key(kLeft, kShift), typed("Z")},
     "heZ", {"hello", 2, 5}, {"heZ", 2, 3}},
    {"typing over a selection of one's own typing", "he", {key(kEnd), typed("abc"), key(kLeft, kShift), typed("Z")},
     "heabZ", {"heabc", 4, 5}, {"heabZ", 4, 5}},
    {"a cut", "hello", {key(kHome), key(kRight), key(kRight), key(kRight, kShift), key(kRight, kShift), control('x')},
     "heo", {"hello", 2, 4}, {"heo", 2, 2}},
    {"a paste and typing on", "hello",
     {key(kHome), key(kRight), key(kRight), key(kRight, kShift), key(kRight, kShift), control('c'), key(kEnd), control('v'),
      typed("W")},
     "hellollW", {"hello", 5, 5}, {"hellollW", 5, 8}},
    {"a paste over a selection", "hello",
     {key(kHome), key(kRight), key(kRight), key(kRight, kShift), key(kRight, kShift), control('c'), key(kEnd),
      key(kHome, kShift), control('v')},
     "ll", {"hello", 0, 5}, {"ll", 0, 2}},
    {"typing after an undo", "x", {key(kEnd), typed("ab"), control('z'), typed("c")}, "xc", {"xab", 1, 3}, {"xc", 1, 2}},
};

// Text and selection are read by separate messages with no event loop run between them, so they
// describe the same state.
Shown shown(HWND field) {
    DWORD start = 0;
    DWORD end = 0;
    ::SendMessageA(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {text_of(field), start, end};
}

// Performs one action, then lets the event loop run so that the field has handled it before the
// next one is sent.
void take(const Action& action) {
    if (action.text != nullptr) {
        win32gtk_test::type_text(action.text);
    } else {
        win32gtk_test::press_key(action.key, action.held);
    }
    // A paste arrives through the X server's clipboard.
    win32gtk_test::run_for(action.held == kControl ? 150 : 20);
}

// Puts the focus in the field, so that the keys which follow reach it, and only then sets the
// text. Setting the text also drops the change left by the previous row, so each row starts with
// nothing to undo.
void begin_in(HWND field, const char* initial) {
    win32gtk_test::click(field, 3, 3);
    set_text(field, initial);
    win32gtk_test::run_for(50);
}

void undo_key() {
    win32gtk_test::press_key('z', kControl);
    win32gtk_test::run_for(30);
}

// Reads the handles when called from a test body, by which time SetUp has made the window.
std::vector<HWND> fields() {
    const WindowState& ui = window_state;
    return {ui.PathEdit, ui.MaskEdit, ui.SearchEdit, ui.ReplaceEdit};
}

// Takes one reading and compares all of it. The checks are non-fatal, so a mismatch still lets the
// remaining rows run.
void expect_shown(HWND field, const Shown& expected, const char* when, const char* what) {
    Shown now = shown(field);
    EXPECT_EQ(now.text, expected.text) << what << ", " << when;
    EXPECT_EQ(now.start, expected.start) << what << ", " << when << ": selection start";
    EXPECT_EQ(now.end, expected.end) << what << ", " << when << ": selection end";
}

// Runs the whole table in each field, so a field that handles its undo differently from the others
// fails by itself.
TEST_F(main_window_test, ctrl_z_undoes_the_last_change_in_every_field_and_a_second_redoes_it) {
    for (HWND field : fields()) {
        for (const UndoCase& undo : kCases) {
            begin_in(field, undo.initial);
            for (const Action& action : undo.actions) take(action);
            EXPECT_EQ(text_of(field), undo.edited) << undo.what;
            EXPECT_EQ(::SendMessageA(field, EM_CANUNDO, 0, 0), TRUE) << undo.what;
            undo_key();
            expect_shown(field, undo.undone, "undone", undo.what);
            // With a single level, the undo is itself the change that can be undone, so the same
            // key brings the edited text back.
            undo_key();
            expect_shown(field, undo.redone, "redone", undo.what);
        }
    }
}

// Only the two pattern fields take part, because the typed text contains a line break.
TEST_F(main_window_test, a_multi_line_field_undoes_lines_typed_as_one_change) {
    for (HWND field : {window_state.SearchEdit, window_state.ReplaceEdit}) {
        begin_in(field, "");
        win32gtk_test::type_text("ab\ncd");
        undo_key();
        expect_shown(field, {"", 0, 0}, "undone", "two lines");
        // The redo goes through the message instead of the key, so both routes must share one undo
        // state.
        EXPECT_EQ(::SendMessageA(field, EM_UNDO, 0, 0), TRUE);
        // The newline counts as one character: two letters, the break and two letters make a
        // selection from 0 to 5.
        expect_shown(field, {"ab\ncd", 0, 5}, "redone by EM_UNDO", "two lines");
    }
}

TEST_F(main_window_test, a_text_set_anew_cannot_be_undone) {
    for (HWND field : fields()) {
        begin_in(field, "");
        EXPECT_EQ(::SendMessageA(field, EM_CANUNDO, 0, 0), FALSE);
        // Leaves a change that could be undone, which the text set next must discard.
        win32gtk_test::type_text("abc");
        set_text(field, "folder");
        EXPECT_EQ(::SendMessageA(field, EM_CANUNDO, 0, 0), FALSE);
        EXPECT_EQ(::SendMessageA(field, EM_UNDO, 0, 0), FALSE);
        // With nothing to undo, the key must leave the new text as it is.
        undo_key();
        EXPECT_EQ(text_of(field), "folder");
    }
}

}  // namespace
