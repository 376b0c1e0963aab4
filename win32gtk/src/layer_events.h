#pragma once
// What the layer tells an observer about its work: paints, drawing calls,
// objects made and freed, message boxes and the folder chooser. Only the test
// library (win32gtk_test) installs an observer; the program never does, so
// the layer then keeps no records and scripts nothing.
#include <string>

#include "layer.h"

namespace w32 {

struct LayerEvent {
    enum Kind {
        PaintStarting,         // window, message: a WM_PAINT or WM_NCPAINT of a program window
        PaintEnded,            // window, message
        DrawingCall,           // Rectangle, Polygon, TextOutA, FillRect
        ObjectCreated,         // object: a pen, brush or font the program made
        ObjectDeleted,         // object
        ContextCreated,        // a device context from GetDC, GetWindowDC, BeginPaint
        ContextReleased,
        QuitPosted,            // number: the exit code
        MessageBoxShown,       // window: owner; dialog, label, image (null when none)
        MessageBoxClosed,      // number: what MessageBoxA returns
        ChooserShown,          // window: owner; dialog; text: title as shown; flag: status line
        ChooserSelectionSet,   // text: the path of a BFFM_SETSELECTIONA
        ChooserSelectionChanged,  // text: the path the callback is told of
        ChooserStatusSet,      // text: a BFFM_SETSTATUSTEXTA text
        ChooserClosed,         // flag: confirmed; text: the chosen path; status: the status line
    };
    Kind kind;
    HWND window = nullptr;
    UINT message = 0;
    long number = 0;
    ObjectKind object = ObjectKind::Pen;
    bool flag = false;
    std::string text = {};
    std::string status = {};
    GtkWidget* dialog = nullptr;
    GtkWidget* label = nullptr;
    GtkWidget* image = nullptr;
};

using LayerObserver = void (*)(const LayerEvent& event);

// The installed observer, or null.
LayerObserver& layer_observer();

inline bool observed() { return layer_observer() != nullptr; }

// Tells the observer, if there is one. Callers that build an event with text
// check observed() first, so an unobserved layer does no work for it.
inline void tell(const LayerEvent& event) {
    if (LayerObserver observer = layer_observer()) observer(event);
}

}  // namespace w32
