// Placeholder bodies until each area has its real implementation.
#include <windows.h>
#include <shlobj.h>

// Stands in for window, message, painting, GDI and shell folder functions of the Windows API with
// bodies that do no work. The value-returning ones use `return {}`, which yields a null handle,
// FALSE or 0 whatever the arguments, and the void ones are empty. No state is kept, so one call
// has no effect on a later one, and structures or buffers passed in for output stay as the caller
// left them.
HMODULE WINAPI GetModuleHandleA(LPCSTR) { return {}; }
ATOM WINAPI RegisterClassExA(const WNDCLASSEXA*) { return {}; }
HWND WINAPI CreateWindowExA(DWORD, LPCSTR, LPCSTR, DWORD, int, int, int, int, HWND, HMENU, HINSTANCE, LPVOID) { return {}; }
BOOL WINAPI DestroyWindow(HWND) { return {}; }
BOOL WINAPI IsWindow(HWND) { return {}; }
BOOL WINAPI ShowWindow(HWND, int) { return {}; }
BOOL WINAPI IsWindowVisible(HWND) { return {}; }
BOOL WINAPI UpdateWindow(HWND) { return {}; }
HWND WINAPI SetActiveWindow(HWND) { return {}; }
BOOL WINAPI SetForegroundWindow(HWND) { return {}; }
HWND WINAPI SetFocus(HWND) { return {}; }
HWND WINAPI GetFocus() { return {}; }
HWND WINAPI GetParent(HWND) { return {}; }
HWND WINAPI GetWindow(HWND, UINT) { return {}; }
// The rectangle is not written, so a caller that ignores the FALSE reads whatever it held before.
BOOL WINAPI GetWindowRect(HWND, LPRECT) { return {}; }
BOOL WINAPI GetClientRect(HWND, LPRECT) { return {}; }
BOOL WINAPI ScreenToClient(HWND, LPPOINT) { return {}; }
BOOL WINAPI ClientToScreen(HWND, LPPOINT) { return {}; }
BOOL WINAPI SetWindowTextA(HWND, LPCSTR) { return {}; }
// Not even a terminating zero is stored, so the buffer is a valid string only if the caller made
// it one.
int WINAPI GetWindowTextA(HWND, LPSTR, int) { return {}; }
int WINAPI GetWindowTextLengthA(HWND) { return {}; }
int WINAPI GetSystemMetrics(int) { return {}; }
HCURSOR WINAPI LoadCursorA(HINSTANCE, LPCSTR) { return {}; }
HANDLE WINAPI LoadImageA(HINSTANCE, LPCSTR, UINT, int, int, UINT) { return {}; }
// Windows returns 0 here for WM_QUIT, so a loop of the form `while (GetMessageA(...) > 0)` ends
// before its first pass.
BOOL WINAPI GetMessageA(LPMSG, HWND, UINT, UINT) { return {}; }
BOOL WINAPI TranslateMessage(const MSG*) { return {}; }
LRESULT WINAPI DispatchMessageA(const MSG*) { return {}; }
LRESULT WINAPI SendMessageA(HWND, UINT, WPARAM, LPARAM) { return {}; }
BOOL WINAPI PostMessageA(HWND, UINT, WPARAM, LPARAM) { return {}; }
void WINAPI PostQuitMessage(int) { }
LRESULT WINAPI DefWindowProcA(HWND, UINT, WPARAM, LPARAM) { return {}; }
// 0 matches no button, as IDOK is 1, so a test for a particular answer fails.
int WINAPI MessageBoxA(HWND, LPCSTR, LPCSTR, UINT) { return {}; }
BOOL WINAPI InvalidateRect(HWND, const RECT*, BOOL) { return {}; }
BOOL WINAPI ValidateRect(HWND, const RECT*) { return {}; }
HDC WINAPI BeginPaint(HWND, LPPAINTSTRUCT) { return {}; }
BOOL WINAPI EndPaint(HWND, const PAINTSTRUCT*) { return {}; }
HDC WINAPI GetDC(HWND) { return {}; }
HDC WINAPI GetWindowDC(HWND) { return {}; }
int WINAPI ReleaseDC(HWND, HDC) { return {}; }
HPEN WINAPI CreatePen(int, int, COLORREF) { return {}; }
HBRUSH WINAPI CreateSolidBrush(COLORREF) { return {}; }
HFONT WINAPI CreateFontA(int, int, int, int, int, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, LPCSTR) { return {}; }
HGDIOBJ WINAPI GetStockObject(int) { return {}; }
HGDIOBJ WINAPI SelectObject(HDC, HGDIOBJ) { return {}; }
BOOL WINAPI DeleteObject(HGDIOBJ) { return {}; }
int WINAPI SaveDC(HDC) { return {}; }
BOOL WINAPI RestoreDC(HDC, int) { return {}; }
int WINAPI ExcludeClipRect(HDC, int, int, int, int) { return {}; }
int WINAPI SetBkMode(HDC, int) { return {}; }
int WINAPI GetBkMode(HDC) { return {}; }
COLORREF WINAPI SetBkColor(HDC, COLORREF) { return {}; }
// As a COLORREF, 0 is plain black, RGB(0, 0, 0), and not the error value CLR_INVALID.
COLORREF WINAPI GetBkColor(HDC) { return {}; }
COLORREF WINAPI SetTextColor(HDC, COLORREF) { return {}; }
COLORREF WINAPI GetTextColor(HDC) { return {}; }
BOOL WINAPI Rectangle(HDC, int, int, int, int) { return {}; }
BOOL WINAPI Polygon(HDC, const POINT*, int) { return {}; }
int WINAPI FillRect(HDC, const RECT*, HBRUSH) { return {}; }
BOOL WINAPI TextOutA(HDC, int, int, LPCSTR, int) { return {}; }
// Null is also what a cancelled dialog gives, so callers take their cancel path.
PIDLIST_ABSOLUTE WINAPI SHBrowseForFolderA(LPBROWSEINFOA) { return {}; }
BOOL WINAPI SHGetPathFromIDListA(PCIDLIST_ABSOLUTE, LPSTR) { return {}; }
void WINAPI CoTaskMemFree(LPVOID) { }
