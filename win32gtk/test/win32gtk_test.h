#pragma once
// Test support for programs built on the win32gtk layer; the program itself
// never includes this. A test creates its windows with the ordinary calls,
// then drives them in-process under an X display (Xvfb):
//
//   ShowWindow(main, SW_SHOW);
//   win32gtk_test::run_pending();               // shown, painted
//   win32gtk_test::click(button, 5, 5);         // real pointer input
//   win32gtk_test::run_pending();               // WM_COMMAND arrives
//   win32gtk_test::answer_message_boxes(IDOK);  // before the code that shows one
//   win32gtk_test::save_backing_png(main, "frame.png");
//
// Link the CMake target win32gtk_test (it brings win32gtk). Give window tests
// GSETTINGS_BACKEND=memory and NO_AT_BRIDGE=1 in their environment, and
// ASAN_OPTIONS=detect_leaks=0, since GTK and fontconfig keep memory until exit.
// The records below (message boxes, folder chooser, paints, object counts)
// are kept by an observer this library installs in the layer as it loads;
// the program, linked without it, keeps none. They accumulate for the whole
// process: clear or compare against a value taken before the step under test.
#include <windows.h>
#include <shlobj.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace win32gtk_test {

// ---- Running --------------------------------------------------------------
// True when GTK could open the display.
bool display_available();
// Lets every pending piece of work run without blocking: GTK input and
// drawing, messages posted to the queue and WM_PAINT for windows with an
// update region. A posted quit is kept for quit_posted(), never dispatched.
void run_pending();
// Keeps doing run_pending() for `milliseconds` (window mapping, X round
// trips, a folder loading in the chooser).
void run_for(int milliseconds);
// Runs pending work until `done()` holds or `timeout_ms` passes; returns done().
bool run_until(const std::function<bool()>& done, int timeout_ms = 5000);
// Whether PostQuitMessage was called since the last clear_quit(), and its code.
bool quit_posted(int* exit_code = nullptr);
void clear_quit();

// ---- Message boxes ----------------------------------------------------------
struct MessageBoxRecord {
    HWND owner = nullptr;
    std::string caption;  // the dialog's title as shown
    std::string text;     // its message as shown
    std::string icon;     // "warning", "information", "error", "question" or ""
    int result = 0;       // what MessageBoxA returned
};
// From now on each MessageBoxA really opens, is recorded from what it shows
// once it is on screen, and is answered with `answer` (IDOK, IDCANCEL).
void answer_message_boxes(int answer = IDOK);
// Message boxes wait for a person again.
void stop_answering_message_boxes();
const std::vector<MessageBoxRecord>& message_boxes();
void clear_message_boxes();

// ---- Folder chooser ---------------------------------------------------------
struct FolderStep {
    enum Kind { Highlight, Accept, Cancel } kind;
    std::string path;  // for Highlight: the folder to move the highlight to
};
inline FolderStep highlight(std::string path) { return {FolderStep::Highlight, std::move(path)}; }
inline FolderStep accept() { return {FolderStep::Accept, {}}; }
inline FolderStep cancel() { return {FolderStep::Cancel, {}}; }
// The next SHBrowseForFolderA, once its initial selection has settled, takes
// these steps in order. A Highlight waits until the dialog's callback has been
// told of the new item (BFFM_SELCHANGED). With no Accept or Cancel left, the
// chooser is cancelled; so it is when a wait times out, with the reason in
// script_failure.
void plan_folder_chooser(std::vector<FolderStep> steps);

struct FolderChooserRecord {
    bool shown = false;
    HWND owner = nullptr;
    std::string title;                  // BROWSEINFOA's lpszTitle as shown
    bool has_status_line = false;       // BIF_STATUSTEXT
    bool initial_selection_sent = false;
    std::string initial_selection;      // path of a BFFM_SETSELECTIONA (wParam TRUE)
    std::vector<std::string> selections;    // each BFFM_SELCHANGED item's path ("" if none)
    std::vector<std::string> status_texts;  // each BFFM_SETSTATUSTEXTA text
    std::string status_line;            // what the status line showed at the end
    bool confirmed = false;
    std::string result_path;            // the returned item's path when confirmed
    std::string script_failure;         // why a planned step could not be taken ("" if none)
};
const FolderChooserRecord& last_folder_chooser();

// ---- Drawing ----------------------------------------------------------------
// One WM_PAINT or WM_NCPAINT handled by a window procedure of the program.
struct PaintRecord {
    HWND window = nullptr;
    UINT message = 0;
    long drawing_calls = 0;  // Rectangle, Polygon, TextOutA, FillRect made meanwhile
};
const std::vector<PaintRecord>& paints();
void clear_paints();
long drawing_calls();  // since the process started

// Objects the program created (stock objects are not counted).
struct GdiCounts {
    long created = 0;
    long deleted = 0;
    long alive = 0;
};
GdiCounts pens();
GdiCounts brushes();
GdiCounts fonts();
GdiCounts device_contexts();  // from GetDC, GetWindowDC, BeginPaint

// The window's backing image (what GDI drew, without the child controls),
// in window coordinates.
bool save_backing_png(HWND window, const char* png_path);
COLORREF backing_pixel(HWND window, int x, int y);  // CLR_INVALID outside
// What the screen shows of the window, child controls included.
bool save_screen_png(HWND window, const char* png_path);
COLORREF screen_pixel(HWND window, int x, int y);  // window coordinates

// ---- Inspecting -------------------------------------------------------------
// Sizes of the images the window shows as its icon, largest first.
std::vector<std::pair<int, int>> window_icon_sizes(HWND window);
// An icon's size and pixels (0xAARRGGBB) from LoadImageA.
std::pair<int, int> icon_size(HICON icon);
unsigned icon_pixel(HICON icon, int x, int y);

// ---- Input (win32gtk_test library) ----------------------------------------
// Real pointer and keyboard input through the X server; `x`, `y` are client
// coordinates of `window` (a control or a top-level window).
void mouse_down(HWND window, int x, int y);
void mouse_move(HWND window, int x, int y);
void mouse_up();
void click(HWND window, int x, int y);
void double_click(HWND window, int x, int y);
// Types printable ASCII text, '\n' as Enter and '\t' as Tab, to the control
// with the keyboard focus.
void type_text(const char* text);
// A key by its GDK key value, with another (a modifier such as Alt_L) held
// down around it when `held_gdk_keyval` is not 0.
void press_key(unsigned gdk_keyval, unsigned held_gdk_keyval = 0);
// The desktop asks a top-level window to close, as its title bar's close
// button would.
void request_close(HWND window);
// The desktop drops a text/uri-list (a file manager's file:// links) on
// `window`, as GTK hands the data to a drag destination; true when the layer
// took it and posted WM_DROPFILES.
bool drop_uri_list(HWND window, const char* uri_list);

}  // namespace win32gtk_test
