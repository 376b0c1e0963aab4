#pragma once
// A press of the find-and-replace button: the form's values read from the
// controls, handed to the batch, and its outcome shown in a message box
// owned by the main window. Returns when the run and the box are over.
void run_from_form();
