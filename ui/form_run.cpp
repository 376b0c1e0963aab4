// Reads the six form values from the controls, runs the batch and shows the
// error or the report.
#include <string>

#include "batch/run.h"
#include "ui/busy_run.h"
#include "ui/form_run.h"
#include "ui/main_window.h"

namespace {

// A field's whole text, however long: the batch refuses a path, a mask or a
// pattern longer than it takes, where a cut text could mean something else.
std::string whole_text(HWND edit) {
    const auto length = static_cast<std::size_t>(::SendMessageA(edit, WM_GETTEXTLENGTH, 0, 0));
    std::string text(length + 1, '\0');
    const auto copied = static_cast<std::size_t>(
        ::SendMessageA(edit, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data())));
    text.resize(copied < length ? copied : length);
    return text;
}

// On only when exactly checked: a pushed or focused state bit means off.
bool is_exactly_checked(HWND button) {
    return ::SendMessageA(button, BM_GETSTATE, 0, 0) == BST_CHECKED;
}

void show_outcome(const RunOutcome& outcome) {
    const UINT icon = outcome.is_error ? MB_ICONWARNING : MB_ICONINFORMATION;
    ::MessageBoxA(window_state.main_window, outcome.text.c_str(), outcome_caption(outcome), MB_OK | icon);
}

}  // namespace

void run_from_form() {
    const WindowState& ui = window_state;
    const std::string path = whole_text(ui.PathEdit);
    const std::string mask = whole_text(ui.MaskEdit);
    const std::string search = whole_text(ui.SearchEdit);
    const std::string replace = whole_text(ui.ReplaceEdit);

    FormValues form{};
    form.path_text = path.c_str();
    form.mask_text = mask.c_str();
    form.search_text = search.c_str();
    form.search_length = search.size();
    form.replace_text = replace.c_str();
    form.replace_length = replace.size();
    form.replace_selected = is_exactly_checked(ui.ReplaceRadio);
    form.insert_before_selected = is_exactly_checked(ui.InsertBeforeRadio);
    form.case_sensitive = is_exactly_checked(ui.CaseCheck);

    // Synchronous: the window takes no input until the walk is over.
    const HCURSOR previous = begin_busy_run();
    const RunOutcome outcome = start_run(form);
    end_busy_run(previous);
    show_outcome(outcome);
}
