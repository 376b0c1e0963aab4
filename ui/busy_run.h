#pragma once
// What a person and the desktop see while a run works inside the button's
// click: the busy pointer, a window that still answers the desktop, and no
// key or click given meanwhile acting on the report or the form.
#include <windows.h>

// Shows the busy pointer and lets the walk call keep_window_answering.
// Returns the pointer to put back.
HCURSOR begin_busy_run();

// Puts `previous` back, stops the walk's calls and drops the keys and mouse
// input that arrived during the run, so that none reaches the report box.
void end_busy_run(HCURSOR previous);

// Called by the walk at most every 100 ms while it works.
void keep_window_answering();
