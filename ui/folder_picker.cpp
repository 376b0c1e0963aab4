// The folder browse dialog for the path field.
#include <shlobj.h>

#include "ui/main_window.h"

namespace {

// The shell fills path and display-name buffers of MAX_PATH bytes, the
// terminator included; the typed folder is read into one of the same size.
constexpr std::size_t kShellPathSize = MAX_PATH;

// The dialog writes the item's display name here, and the chosen path replaces it.
char chosen_path[kShellPathSize];

// Copied for each use; only the owner is filled in.
const BROWSEINFOA kBrowseTemplate = {
    nullptr,                                      // hwndOwner
    nullptr,                                      // pidlRoot: the desktop
    chosen_path,                                  // pszDisplayName
    "P L E A S E   S E L E C T   F O L D E R :",  // lpszTitle
    BIF_DONTGOBELOWDOMAIN | BIF_STATUSTEXT,       // ulFlags
    browse_callback,                              // lpfn
    0,                                            // lParam
    0,                                            // iImage
};

// Opens on the typed folder; an empty field sends an empty path all the same.
void select_typed_folder(HWND dialog) {
    char path[kShellPathSize] = {};
    ::SendMessageA(window_state.PathEdit, WM_GETTEXT, kShellPathSize, reinterpret_cast<LPARAM>(path));
    ::SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(path));
}

// An item without a file-system path leaves the status line as it was.
void show_highlighted_path(HWND dialog, LPCITEMIDLIST item) {
    char path[kShellPathSize];
    if (::SHGetPathFromIDListA(item, path)) {
        ::SendMessageA(dialog, BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<LPARAM>(path));
    }
}

}  // namespace

int CALLBACK browse_callback(HWND dialog, UINT message, LPARAM lparam, LPARAM) {
    if (message == BFFM_INITIALIZED) select_typed_folder(dialog);
    if (message == BFFM_SELCHANGED) show_highlighted_path(dialog, reinterpret_cast<LPCITEMIDLIST>(lparam));
    return 0;
}

bool choose_folder(HWND owner) {
    BROWSEINFOA browse = kBrowseTemplate;
    browse.hwndOwner = owner;
    LPITEMIDLIST item = ::SHBrowseForFolderA(&browse);
    if (item == nullptr) return false;
    // A virtual shell folder has no path: the field gets an empty text rather
    // than the display name the dialog left in the buffer.
    if (!::SHGetPathFromIDListA(item, chosen_path)) chosen_path[0] = '\0';
    ::CoTaskMemFree(item);
    ::SendMessageA(window_state.PathEdit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(chosen_path));
    return true;
}
