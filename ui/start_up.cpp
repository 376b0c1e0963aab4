// The font, the brushes, the window class and the main window with its twelve
// controls at fixed client positions.
#include "ui/main_window.h"

WindowState window_state{};

namespace {

constexpr char kClassName[] = "Tessaline";
constexpr char kTitle[] = "Tessaline";

enum class AfterCreate { Nothing, Font, FontAndMargins };

// How one control is made: its class, text and style, its place in the
// client area, its id, and what it is sent once it exists.
struct ControlLayout {
    HWND WindowState::*handle;
    const char* class_name;
    const char* text;  // null: no text
    DWORD style;       // besides WS_CHILD and WS_VISIBLE
    int x, y, width, height;
    int id;            // some repeat; controls are told apart by handle
    AfterCreate after;
};

constexpr DWORD kButton = WS_CLIPSIBLINGS | BS_CENTER;
constexpr DWORD kRadio = WS_CLIPSIBLINGS | BS_CENTER | BS_AUTORADIOBUTTON;
constexpr DWORD kCheck = WS_CLIPSIBLINGS | BS_CENTER | BS_AUTOCHECKBOX;
constexpr DWORD kMultiLine = WS_VSCROLL | WS_HSCROLL | ES_MULTILINE;

// Up to the check box; ReplaceRadio is checked before the rest are made.
constexpr ControlLayout kControlsBeforeCheck[] = {
    {&WindowState::PathEdit, "EDIT", nullptr, ES_AUTOHSCROLL, 6, 50, 500, 14, 1, AfterCreate::FontAndMargins},
    {&WindowState::BrowseButton, "BUTTON", "...", kButton, 509, 50, 14, 14, 2, AfterCreate::Font},
    {&WindowState::MaskEdit, "EDIT", nullptr, ES_AUTOHSCROLL, 594, 50, 98, 14, 3, AfterCreate::FontAndMargins},
    {&WindowState::ReplaceRadio, "BUTTON", nullptr, kRadio, 256, 71, 16, 16, 4, AfterCreate::Nothing},
    {&WindowState::InsertBeforeRadio, "BUTTON", nullptr, kRadio, 356, 71, 16, 16, 5, AfterCreate::Nothing},
    {&WindowState::InsertAfterRadio, "BUTTON", nullptr, kRadio, 456, 71, 16, 16, 6, AfterCreate::Nothing},
    {&WindowState::CaseCheck, "BUTTON", nullptr, kCheck, 357, 85, 16, 16, 6, AfterCreate::Nothing},
};

constexpr ControlLayout kControlsAfterCheck[] = {
    {&WindowState::SearchEdit, "EDIT", nullptr, kMultiLine, 6, 107, 686, 180, 7, AfterCreate::FontAndMargins},
    {&WindowState::ReplaceEdit, "EDIT", nullptr, kMultiLine, 6, 307, 686, 180, 8, AfterCreate::FontAndMargins},
    {&WindowState::FindReplaceButton, "BUTTON", "F I N D   and   R E P L A C E", kButton, 300, 492, 150, 20, 9, AfterCreate::Font},
    {&WindowState::MinimizeButton, "BUTTON", "-", kButton, 661, 3, 16, 16, 2, AfterCreate::Font},
    {&WindowState::CloseButton, "BUTTON", "x", kButton, 679, 3, 16, 16, 2, AfterCreate::Font},
};

void create_fonts_and_brushes() {
    // Height and width 5 are the request itself; the font mapper gives the
    // face's smallest legible size.
    window_state.UiFont = ::CreateFontA(5, 5, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                        DEFAULT_PITCH | FF_SWISS, "Ms Sans Serif");
    window_state.ButtonBrush = ::CreateSolidBrush(kFaceColour);
    window_state.EditBrush = ::CreateSolidBrush(kEditColour);
}

WNDCLASSEXA main_window_class() {
    WNDCLASSEXA window_class{};
    // The structure's own size: a fixed 48 is right only in a 32-bit build.
    window_class.cbSize = sizeof(WNDCLASSEXA);
    window_class.style = 0;
    window_class.lpfnWndProc = main_window_proc;
    window_class.hInstance = window_state.instance;
    window_class.hIcon = static_cast<HICON>(
        ::LoadImageA(window_state.instance, "MAINICO", IMAGE_ICON, 32, 32, LR_DEFAULTCOLOR));
    window_class.hIconSm = static_cast<HICON>(
        ::LoadImageA(window_state.instance, "MAINICO", IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
    window_class.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    window_class.hbrBackground = static_cast<HBRUSH>(::GetStockObject(LTGRAY_BRUSH));
    window_class.lpszMenuName = nullptr;
    window_class.lpszClassName = kClassName;
    return window_class;
}

void create_control(const ControlLayout& layout) {
    HWND control = ::CreateWindowExA(0, layout.class_name, layout.text, WS_CHILD | WS_VISIBLE | layout.style,
                                     layout.x, layout.y, layout.width, layout.height, window_state.main_window,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(layout.id)),
                                     window_state.instance, nullptr);
    window_state.*layout.handle = control;
    if (layout.after == AfterCreate::Nothing) return;
    ::SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(window_state.UiFont), FALSE);
    if (layout.after == AfterCreate::FontAndMargins) {
        ::SendMessageA(control, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(2, 2));
    }
}

void create_controls() {
    for (const ControlLayout& layout : kControlsBeforeCheck) create_control(layout);
    ::SendMessageA(window_state.ReplaceRadio, BM_SETCHECK, BST_CHECKED, 0);
    for (const ControlLayout& layout : kControlsAfterCheck) create_control(layout);
}

}  // namespace

bool create_main_window() {
    create_fonts_and_brushes();
    const WNDCLASSEXA window_class = main_window_class();
    // Signed division: on a screen smaller than the window it lands partly off-screen.
    const int x = (::GetSystemMetrics(SM_CXSCREEN) - WindowState::W) / 2;
    const int y = (::GetSystemMetrics(SM_CYSCREEN) - WindowState::H) / 2;
    if (::RegisterClassExA(&window_class) == 0) return false;

    // Created hidden, so it is first shown with all its controls in place.
    window_state.main_window = ::CreateWindowExA(0, kClassName, kTitle, WS_POPUPWINDOW, x, y,
                                                 WindowState::W, WindowState::H, nullptr, nullptr,
                                                 window_state.instance, nullptr);
    if (window_state.main_window == nullptr) return false;
    create_controls();
    accept_dropped_folders();
    name_controls_for_screen_readers();

    ::ShowWindow(window_state.main_window, SW_SHOW);
    ::SetActiveWindow(window_state.main_window);
    ::SetForegroundWindow(window_state.main_window);
    ::InvalidateRect(window_state.main_window, nullptr, FALSE);
    return true;
}
