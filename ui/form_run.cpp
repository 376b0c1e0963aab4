// Reads the six form values from the controls, runs the batch and shows the
// error or the report.
#include <string>

#include "batch/run.h"
#include "ui/form_run.h"
#include "ui/main_window.h"

namespace {

// Room for the 259-byte path, the separator the run appends and the terminator.
constexpr WPARAM kPathTextLimit = 260;
constexpr std::size_t kPathBufferSize = 264;

// The whole text of a multi-line field: its length is passed on uncut, and
// the batch refuses a pattern too long for its 16-bit lengths.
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
    char path[kPathBufferSize] = {};
    ::SendMessageA(ui.PathEdit, WM_GETTEXT, kPathTextLimit, reinterpret_cast<LPARAM>(path));
    char mask[kMaskBufferSize] = {};
    ::SendMessageA(ui.MaskEdit, WM_GETTEXT, kMaskBufferSize, reinterpret_cast<LPARAM>(mask));
    const std::string search = whole_text(ui.SearchEdit);
    const std::string replace = whole_text(ui.ReplaceEdit);

    FormValues form{};
    form.path_text = path;
    form.mask_text = mask;
    form.search_text = search.c_str();
    form.search_length = search.size();
    form.replace_text = replace.c_str();
    form.replace_length = replace.size();
    form.replace_selected = is_exactly_checked(ui.ReplaceRadio);
    form.insert_before_selected = is_exactly_checked(ui.InsertBeforeRadio);
    form.case_sensitive = is_exactly_checked(ui.CaseCheck);

    // Synchronous: the window does not respond until the walk is over.
    show_outcome(start_run(form));
}
