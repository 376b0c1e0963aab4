// The run stays synchronous: nothing of it moves to another thread and no
// input is taken while it works. What changes is what is seen meanwhile.
#include "batch/run.h"
#include "ui/busy_run.h"

// The window's queue is looked at, never dispatched, so the system does not
// take the window for hung and ghost it (on Linux the layer answers the
// window manager's pings and draws what was uncovered).
//
// On Windows this also delivers the messages other threads and programs
// send to the window (WM_GETOBJECT and WM_GETTEXT from a screen reader,
// WM_NCACTIVATE, WM_SETTINGCHANGE), to the window procedure, while the run
// is inside it. That is safe: main_window_proc paints from the handles made
// at start-up, hands the rest to DefWindowProc, and the controls answer
// WM_GETTEXT from their own text; a run only starts from the button's
// click, which is input and stays in the queue until the run is over.
void keep_window_answering() {
    MSG message;
    ::PeekMessageA(&message, nullptr, WM_NULL, WM_NULL, PM_NOREMOVE);
}

HCURSOR begin_busy_run() {
    const HCURSOR previous = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
    while_walking = keep_window_answering;
    return previous;
}

void end_busy_run(HCURSOR previous) {
    while_walking = nullptr;
    ::SetCursor(previous);
    // A Return or Space pressed during the run would close the report the
    // moment it appears, and a click could start the run again.
    MSG message;
    while (::PeekMessageA(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    }
    while (::PeekMessageA(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    }
}
