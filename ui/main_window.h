#pragma once
// The window interface: one fixed-size, self-painted window with twelve
// controls, a window procedure that turns a press of the find-and-replace
// button into a batch run (ui/form_run.h), and a folder picker for the path
// field.
#include <windows.h>

// The process-wide handles of the window interface. Every handle is null
// until create_main_window makes its object; the font and the two brushes
// live until the process ends.
struct WindowState {
    static constexpr int W = 700;  // window size in pixels, border included
    static constexpr int H = 520;

    HINSTANCE instance;
    HWND main_window;

    HWND PathEdit;
    HWND BrowseButton;
    HWND MaskEdit;
    HWND ReplaceRadio;
    HWND InsertBeforeRadio;
    HWND InsertAfterRadio;
    HWND CaseCheck;
    HWND SearchEdit;
    HWND ReplaceEdit;
    HWND FindReplaceButton;
    HWND MinimizeButton;
    HWND CloseButton;

    HFONT UiFont;
    HBRUSH ButtonBrush;  // behind buttons, radio buttons and the check box
    HBRUSH EditBrush;    // behind the edit fields
};

extern WindowState window_state;

// The light grey of the window's face; the buttons' brush is the same, so
// that buttons, radio buttons and the check box stand on the face's grey.
inline constexpr COLORREF kFaceColour = RGB(224, 224, 224);
// Behind the edit fields' text: their brush and their text background.
inline constexpr COLORREF kEditColour = RGB(240, 240, 240);

// Creates the font, the brushes, the window class, the hidden main window and
// its controls, then shows the window. Returns false, with no window, when the
// class cannot be registered or the window cannot be created.
bool create_main_window();

// Gives every control the name a screen reader speaks (the window texts and
// painted captions stay as they are); forget_screen_reader_names clears the
// names while the controls still exist, when the main window is destroyed.
void name_controls_for_screen_readers();
void forget_screen_reader_names();

// The main window's procedure: painting, control colours, the drag by the top
// strip, the three small buttons, exclusive mode buttons and the run.
LRESULT CALLBACK main_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Draws the frame, the title strip, the labels and the rings around the edit
// fields and small buttons on the whole-window context, never over a control.
// Does nothing while the main window handle is not yet stored.
void paint_frame();

// Runs the folder browse dialog owned by `owner`, opening on the folder typed
// in PathEdit. On confirmation PathEdit gets the chosen folder's path (empty
// for an item that has none) and true is returned; on cancel nothing changes.
bool choose_folder(HWND owner);

// The dialog's callback: preselects the typed folder, and shows each
// highlighted folder's path in the status line. Always returns 0.
int CALLBACK browse_callback(HWND dialog, UINT message, LPARAM lparam, LPARAM data);

// Lets the desktop drop files on PathEdit, which hands each drop to the
// main window as WM_DROPFILES.
void accept_dropped_folders();

// One dropped folder replaces the whole text of PathEdit; several items, a
// file or a path longer than 259 bytes change nothing. Frees the drop.
void take_dropped_folder(HDROP drop);
