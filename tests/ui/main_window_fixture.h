#pragma once
// The program's own window, made once per test program through the ordinary
// start-up and driven in-process with the layer's test support.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/window_waits.h"
#include "ui/main_window.h"
#include "win32gtk_test.h"

namespace ui_test {

// Creates and shows the main window the first time it is called.
inline bool open_main_window() {
    static const bool opened = [] {
        if (!win32gtk_test::display_available()) return false;
        window_state.instance = ::GetModuleHandleA(nullptr);
        return create_main_window();
    }();
    return opened;
}

// The frame's face colour left of the fields, on screen: the window is mapped
// and its paint has reached the display.
inline bool frame_on_screen() {
    return win32gtk_test::screen_pixel(window_state.main_window, 4, 200) == RGB(224, 224, 224);
}

inline std::string text_of(HWND control) {
    const auto length = static_cast<std::size_t>(::SendMessageA(control, WM_GETTEXTLENGTH, 0, 0));
    std::string text(length + 1, '\0');
    ::SendMessageA(control, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()));
    text.resize(length);
    return text;
}

inline void set_text(HWND control, const std::string& text) {
    ::SendMessageA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

inline bool is_checked(HWND button) {
    return ::SendMessageA(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// A control's rectangle relative to the main window's top-left corner.
inline RECT window_relative(HWND control) {
    RECT main_rect, rect;
    ::GetWindowRect(window_state.main_window, &main_rect);
    ::GetWindowRect(control, &rect);
    return {rect.left - main_rect.left, rect.top - main_rect.top, rect.right - main_rect.left,
            rect.bottom - main_rect.top};
}

class main_window_test : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(open_main_window()) << "no display, or the window was not made";
        ASSERT_TRUE(window_waits::wait_until("the main window shows its painted frame", frame_on_screen));
    }
};

}  // namespace ui_test
