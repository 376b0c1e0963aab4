/*
 * Holds one struct of plain fields, mixing recorded results with settings a test makes beforehand,
 * such as the message box answer. Callers share a single instance through test_state(), and each
 * kind of object counts creations and deletions separately.
 */
#pragma once
// What the layer records for win32gtk_test.h.
#include <win32gtk_test.h>

namespace w32 {

struct ObjectCounts {
    long created = 0;
    long deleted = 0;
};

struct TestState {
    bool quit_posted = false;
    int quit_code = 0;
    bool answer_message_boxes = false;
    int message_box_answer = IDOK;
    std::vector<win32gtk_test::MessageBoxRecord> message_boxes;
    bool folder_chooser_planned = false;
    std::vector<win32gtk_test::FolderStep> folder_steps;
    win32gtk_test::FolderChooserRecord folder_chooser;
    std::vector<win32gtk_test::PaintRecord> paints;
    long drawing_calls = 0;
    ObjectCounts pens;
    ObjectCounts brushes;
    ObjectCounts fonts;
    ObjectCounts device_contexts;
};

TestState& test_state();

}  // namespace w32
