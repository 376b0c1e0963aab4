/*
 * Gives window tests a top-level window whose procedure appends each message to one shared list
 * before acting on it. A test sends input or messages, lets them be handled, then reads the list
 * through messages_of. The fixture empties the list and the paint hook before a test and destroys
 * the window held in its member afterwards. Drawing goes through that hook, so it must be set
 * before the paint that should use it.
 */
#pragma once
// A window of the tests' own class that records every message it receives.
#include <gtest/gtest.h>
#include <win32gtk_test.h>
#include <windows.h>

#include <vector>

#include "tests/window_waits.h"

using window_waits::wait_until;

struct RecordedMessage {
    HWND window;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
};

inline std::vector<RecordedMessage> recorded_messages;
inline void (*paint_handler)(HWND) = nullptr;

inline LRESULT CALLBACK recording_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // Recording first keeps an outer message ahead of those it causes: WM_CLOSE comes before the
    // WM_DESTROY that DestroyWindow sends.
    recorded_messages.push_back({window, message, wparam, lparam});
    switch (message) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_NCPAINT:
        if (paint_handler != nullptr) {
            // The empty BeginPaint and EndPaint pair validates the update region, since the
            // handler draws through a DC of its own. Left invalid, the window would keep being
            // asked to paint.
            PAINTSTRUCT paint;
            ::BeginPaint(window, &paint);
            ::EndPaint(window, &paint);
            paint_handler(window);
            return 0;
        }
        break;
    case WM_CLOSE: ::DestroyWindow(window); return 0;
    default: break;
    }
    return ::DefWindowProcA(window, message, wparam, lparam);
}

inline HWND create_test_window(int x, int y, int width, int height, int background = WHITE_BRUSH) {
    static const char* class_name = nullptr;
    // A class name can be registered once per process, so later calls reuse it. A failed
    // registration leaves the name null and the next call tries again.
    if (class_name == nullptr) {
        WNDCLASSEXA description{};
        description.cbSize = sizeof(WNDCLASSEXA);
        description.lpfnWndProc = recording_proc;
        description.hInstance = ::GetModuleHandleA(nullptr);
        description.hIcon = static_cast<HICON>(::LoadImageA(description.hInstance, "TESTICO", IMAGE_ICON, 32, 32, 0));
        description.hIconSm = static_cast<HICON>(::LoadImageA(description.hInstance, "TESTICO", IMAGE_ICON, 16, 16, 0));
        description.hbrBackground = static_cast<HBRUSH>(::GetStockObject(background));
        description.lpszClassName = "Win32gtkTestWindow";
        if (::RegisterClassExA(&description) != 0) class_name = "Win32gtkTestWindow";
    }
    return ::CreateWindowExA(0, class_name, "Test window", WS_POPUPWINDOW, x, y, width, height, nullptr, nullptr,
                             ::GetModuleHandleA(nullptr), nullptr);
}

inline HWND create_child(const char* class_name, const char* text, DWORD style, int x, int y, int width, int height,
                         HWND parent, int id) {
    // For a child window the menu argument carries the control id, which returns in the low word
    // of WM_COMMAND's wparam.
    return ::CreateWindowExA(0, class_name, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height, parent,
                             reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)), ::GetModuleHandleA(nullptr),
                             nullptr);
}

inline std::vector<RecordedMessage> messages_of(UINT message) {
    std::vector<RecordedMessage> found;
    for (const RecordedMessage& m : recorded_messages) {
        if (m.message == message) found.push_back(m);
    }
    return found;
}

// The window is mapped and GTK has drawn its kept image: the screen shows
// what the window drew on its frame's corner and two pixels in from the far
// corner, where the tests' windows have no control.
inline bool on_screen(HWND window) {
    RECT area;
    ::GetWindowRect(window, &area);
    const POINT points[] = {{0, 0}, {area.right - area.left - 3, area.bottom - area.top - 3}};
    for (const POINT& p : points) {
        const COLORREF shown = win32gtk_test::screen_pixel(window, p.x, p.y);
        // 0xFFFFFFFF is CLR_INVALID; refusing it by itself keeps two unreadable pixels from
        // passing as equal.
        if (shown == 0xFFFFFFFF || shown != win32gtk_test::backing_pixel(window, p.x, p.y)) return false;
    }
    return true;
}

inline ::testing::AssertionResult wait_until_on_screen(HWND window) {
    return wait_until("the shown window is on screen", [window] { return on_screen(window); });
}

// Window tests need the X display the test command provides.
class window_test : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(win32gtk_test::display_available()) << "no X display: run under Xvfb";
        recorded_messages.clear();
        paint_handler = nullptr;
    }
    void TearDown() override {
        if (::IsWindow(window)) ::DestroyWindow(window);
        // Messages left over from this test are handled here, not during the next one.
        win32gtk_test::run_pending();
        paint_handler = nullptr;
    }
    HWND window = nullptr;
};
