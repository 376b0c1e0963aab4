// Message boxes and the folder browse dialog, as modal GTK dialogs that keep
// the program's posted messages flowing while they run.
#include <cstring>

#include "layer.h"
#include "layer_events.h"

#include <shlobj.h>

namespace w32 {
namespace {

// Accepts the handle of a child control as well, since it climbs to the top-level window first.
// Null comes back for an unknown handle or a top level with no GTK window, and the dialogs are
// then built without a parent.
GtkWindow* owner_window(HWND owner) {
    Window* top = top_level_of(find_window(owner));
    return top != nullptr && top->gtk_window != nullptr ? GTK_WINDOW(top->gtk_window) : nullptr;
}

// Gives a handle rather than a pointer, so that run_owned can look the window up again after the
// dialog has run.
HWND owner_top_level(HWND owner) {
    Window* top = top_level_of(find_window(owner));
    return top != nullptr ? top->handle : nullptr;
}

// A modal dialog takes the activation from its owner while it runs and hands
// it back when it closes, as on Windows: the owner is activated again, and
// with that its default handling gives the focus to the owner itself, not to
// the control that had it before.
int run_owned(HWND owner, GtkWidget* dialog) {
    HWND top = owner_top_level(owner);
    deactivate_window(top);
    enter_modal_loop();
    // Blocks in a nested main loop until there is a response. It does not destroy the dialog, so
    // callers can still read its widgets afterwards and must destroy it themselves.
    int response = gtk_dialog_run(GTK_DIALOG(dialog));
    leave_modal_loop();
    // Window procedures go on running while the dialog is up and may have destroyed the owner, so
    // the handle is looked up afresh before anything is activated.
    if (find_window(top) != nullptr) {
        activate_window(top);
        gtk_window_present(owner_window(top));
    }
    return response;
}

// ---- Message boxes ----

const char* icon_name(UINT type) {
    // The icon is a value within the masked bits, not a set of flags: MB_ICONWARNING is 0x30,
    // which contains the bits of both MB_ICONERROR (0x10) and MB_ICONQUESTION (0x20). Testing
    // single bits would pick the wrong one.
    switch (type & MB_ICONMASK) {
    case MB_ICONWARNING: return "dialog-warning";
    case MB_ICONINFORMATION: return "dialog-information";
    case MB_ICONERROR: return "dialog-error";
    case MB_ICONQUESTION: return "dialog-question";
    default: return nullptr;
    }
}

// MessageBoxA sets the owner and build_message_box the rest. The widget pointers are borrowed:
// they are valid only until the dialog is destroyed. The image stays null when the type asks for
// no icon.
struct MessageBoxSession {
    HWND owner = nullptr;
    GtkWidget* dialog = nullptr;
    GtkWidget* label = nullptr;
    GtkWidget* image = nullptr;
};

GtkWidget* build_message_box(MessageBoxSession& session, LPCSTR text, LPCSTR caption, UINT type) {
    GtkWidget* dialog = gtk_dialog_new();
    session.dialog = dialog;
    // The temporary string lives until the call returns, and GTK keeps its own copy of the title.
    gtk_window_set_title(GTK_WINDOW(dialog), caption != nullptr ? displayable(caption, std::strlen(caption)).c_str() : "Error");
    if (GtkWindow* parent = owner_window(session.owner)) gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    gtk_container_set_border_width(GTK_CONTAINER(row), 12);
    // GTK shows no icon unless one is set.
    if (const char* name = icon_name(type)) {
        session.image = gtk_image_new_from_icon_name(name, GTK_ICON_SIZE_DIALOG);
        gtk_box_pack_start(GTK_BOX(row), session.image, FALSE, FALSE, 0);
    }
    session.label = gtk_label_new(text != nullptr ? displayable(text, std::strlen(text)).c_str() : "");
    gtk_label_set_xalign(GTK_LABEL(session.label), 0);
    gtk_box_pack_start(GTK_BOX(row), session.label, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), row, TRUE, TRUE, 0);
    // The button set is a value in the low four bits: MB_OKCANCEL | MB_ICONWARNING is 0x31, which
    // masks to 1, MB_OKCANCEL. Any other set shows OK alone. The buttons respond with the Windows
    // ids, which are positive and so cannot be confused with GTK's own negative responses.
    if ((type & MB_TYPEMASK) == MB_OKCANCEL) gtk_dialog_add_button(GTK_DIALOG(dialog), "Cancel", IDCANCEL);
    gtk_dialog_add_button(GTK_DIALOG(dialog), "OK", IDOK);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), IDOK);
    gtk_widget_show_all(dialog);
    return dialog;
}

// ---- Folder chooser ----

struct Chooser {
    HWND handle = nullptr;
    GtkWidget* dialog = nullptr;
    // Null unless the caller asked for BIF_STATUSTEXT.
    GtkWidget* status = nullptr;
    std::string title;  // as shown
    const BROWSEINFOA* info = nullptr;
    std::vector<ITEMIDLIST*> items;  // handed to the callback; the dialog's own
    // Tells "nothing reported yet" from "an empty path reported", which last_notified alone
    // cannot, as it starts out empty.
    bool notified = false;
    std::string last_notified;
    bool closing = false;
};

// An item list of our own: one item holding the path, then the terminator.
// An empty path gives an item with no file-system path.
ITEMIDLIST* make_item(const std::string& path) {
    // The size counts its own two bytes, the path and the path's zero byte: "/tmp" gives 2 + 4 + 1
    // = 7, in a block of 9 with the terminator. An empty path leaves only the two terminator
    // bytes.
    std::size_t first = path.empty() ? 0 : 2 + path.size() + 1;
    // Zeroed memory already holds the terminator. The block has to be released with g_free, as
    // CoTaskMemFree does.
    auto* bytes = static_cast<unsigned char*>(g_malloc0(first + 2));
    if (first != 0) {
        auto size = static_cast<USHORT>(first);
        std::memcpy(bytes, &size, 2);
        std::memcpy(bytes + 2, path.c_str(), path.size() + 1);
    }
    return reinterpret_cast<ITEMIDLIST*>(bytes);
}

// Reads back what make_item wrote, relying on the zero byte stored after the path. The shortest
// item with a path is "/", of size 4; a size of 3 or less has no room for one. The result is a
// copy, so the item may be freed afterwards.
std::string item_path(PCIDLIST_ABSOLUTE item) {
    if (item == nullptr) return {};
    USHORT size = 0;
    std::memcpy(&size, item, 2);
    if (size <= 3) return {};
    return reinterpret_cast<const char*>(item) + 2;
}

std::string chooser_path(GtkWidget* dialog) {
    // Null when the selection has no local file name, which becomes an empty path here.
    gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
    std::string path = name != nullptr ? name : "";
    g_free(name);
    return path;
}

void call_back(Chooser& chooser, UINT message, LPARAM lparam) {
    if (chooser.info->lpfn != nullptr) chooser.info->lpfn(chooser.handle, message, lparam, chooser.info->lParam);
}

void on_selection_changed(GtkFileChooser*, gpointer data) {
    auto* chooser = static_cast<Chooser*>(data);
    if (chooser->closing) return;
    std::string path = chooser_path(chooser->dialog);
    if (chooser->notified && path == chooser->last_notified) return;
    // Recorded before the callback runs, because the callback may send BFFM_SETSELECTIONA and so
    // cause another selection change; a repeat of the same path then stops at the check above.
    chooser->notified = true;
    chooser->last_notified = path;
    ITEMIDLIST* item = make_item(path);
    // Kept until the dialog closes, so the callback may go on using earlier items while it runs,
    // but must not free them.
    chooser->items.push_back(item);
    if (observed()) tell({.kind = LayerEvent::ChooserSelectionChanged, .text = path});
    call_back(*chooser, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(item));
}

Chooser* chooser_of(HWND hwnd) {
    Window* window = find_window(hwnd);
    return window != nullptr ? static_cast<Chooser*>(window->dialog) : nullptr;
}

LRESULT CALLBACK chooser_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    Chooser* chooser = chooser_of(hwnd);
    if (chooser == nullptr) return 0;
    switch (message) {
    case BFFM_SETSELECTIONA: {
        // A nonzero wparam means lparam is a path string, zero that it is an item list. Null in
        // either form gives an empty path, which leaves the selection alone.
        std::string path = wparam != 0 ? (lparam != 0 ? reinterpret_cast<const char*>(lparam) : "")
                                       : item_path(reinterpret_cast<PCIDLIST_ABSOLUTE>(lparam));
        if (observed()) tell({.kind = LayerEvent::ChooserSelectionSet, .text = path});
        // GTK selects once the folder has loaded; "selection-changed" follows.
        if (!path.empty()) gtk_file_chooser_select_filename(GTK_FILE_CHOOSER(chooser->dialog), path.c_str());
        return TRUE;
    }
    case BFFM_SETSTATUSTEXTA: {
        const char* text = lparam != 0 ? reinterpret_cast<const char*>(lparam) : "";
        if (observed()) tell({.kind = LayerEvent::ChooserStatusSet, .text = text});
        // Without a status label the text is accepted and not shown.
        if (chooser->status != nullptr) gtk_label_set_text(GTK_LABEL(chooser->status), displayable(text, std::strlen(text)).c_str());
        return 0;
    }
    case BFFM_ENABLEOK:
        // Finds the OK button by the response build_chooser gave it.
        gtk_dialog_set_response_sensitive(GTK_DIALOG(chooser->dialog), GTK_RESPONSE_ACCEPT, lparam != 0);
        return 0;
    default: return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}

GtkWidget* build_chooser(Chooser& chooser, const BROWSEINFOA& info) {
    GtkWidget* dialog = gtk_file_chooser_dialog_new("Browse For Folder", owner_window(info.hwndOwner),
                                                    GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Cancel",
                                                    GTK_RESPONSE_CANCEL, "_OK", GTK_RESPONSE_ACCEPT, nullptr);
    chooser.dialog = dialog;
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialog), TRUE);
    gtk_file_chooser_set_create_folders(GTK_FILE_CHOOSER(dialog), FALSE);
    if (info.lpszTitle != nullptr) {
        GtkWidget* title = gtk_label_new(displayable(info.lpszTitle, std::strlen(info.lpszTitle)).c_str());
        gtk_label_set_xalign(GTK_LABEL(title), 0);
        gtk_widget_set_margin_start(title, 6);
        GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
        gtk_box_pack_start(GTK_BOX(content), title, FALSE, FALSE, 6);
        // Packing puts the label after the chooser, so it is moved to the top.
        gtk_box_reorder_child(GTK_BOX(content), title, 0);
        gtk_widget_show(title);
        chooser.title = gtk_label_get_text(GTK_LABEL(title));
    }
    if ((info.ulFlags & BIF_STATUSTEXT) != 0) {
        chooser.status = gtk_label_new("");
        gtk_label_set_xalign(GTK_LABEL(chooser.status), 0);
        gtk_label_set_ellipsize(GTK_LABEL(chooser.status), PANGO_ELLIPSIZE_MIDDLE);
        gtk_file_chooser_set_extra_widget(GTK_FILE_CHOOSER(dialog), chooser.status);
        // Shown on its own, because the dialog is later shown with gtk_widget_show, which does not
        // show children.
        gtk_widget_show(chooser.status);
    }
    return dialog;
}

// The caller's buffer must hold MAX_PATH bytes: up to 259 of the name and a zero byte.
// "/home/docs" gives "docs"; a selection without a path takes its name from the GFile instead.
void copy_display_name(const std::string& path, GtkWidget* dialog, LPSTR out) {
    if (out == nullptr) return;
    std::string name;
    if (!path.empty()) {
        gchar* base = g_path_get_basename(path.c_str());
        name = base;
        g_free(base);
    } else if (GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog))) {
        gchar* base = g_file_get_basename(file);
        name = base != nullptr ? base : "";
        g_free(base);
        g_object_unref(file);
    }
    std::size_t count = std::min<std::size_t>(name.size(), MAX_PATH - 1);
    std::memcpy(out, name.data(), count);
    out[count] = '\0';
}

}  // namespace
}  // namespace w32

using namespace w32;

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    if (!ensure_gtk()) return 0;
    MessageBoxSession session;
    session.owner = owner;
    GtkWidget* dialog = build_message_box(session, text, caption, type);
    tell({.kind = LayerEvent::MessageBoxShown, .window = owner, .dialog = dialog, .label = session.label,
          .image = session.image});
    int response = run_owned(owner, dialog);
    // Closing the box gives GTK_RESPONSE_DELETE_EVENT (-4), which is neither button's id and so
    // needs this to be turned into one.
    bool has_cancel = (type & MB_TYPEMASK) == MB_OKCANCEL;
    // Escape or closing the box: Cancel where there is one, else OK.
    int result = response == IDOK || response == IDCANCEL ? response : has_cancel ? IDCANCEL : IDOK;
    tell({.kind = LayerEvent::MessageBoxClosed, .number = result});
    gtk_widget_destroy(dialog);
    return result;
}

PIDLIST_ABSOLUTE WINAPI SHBrowseForFolderA(LPBROWSEINFOA info) {
    if (info == nullptr || !ensure_gtk()) return nullptr;
    Chooser chooser;
    chooser.info = info;
    GtkWidget* dialog = build_chooser(chooser, *info);
    chooser.handle = create_internal_window(chooser_proc, dialog);
    // Lets chooser_proc find this stack object. It has to be set before the callback can run,
    // since the callback may send messages to the handle at once.
    find_window(chooser.handle)->dialog = &chooser;
    gulong changed = g_signal_connect(dialog, "selection-changed", G_CALLBACK(on_selection_changed), &chooser);
    gtk_widget_show(dialog);
    // The chooser sizes itself for a large screen when shown; this fits 800 by
    // 600, and centring again after the resize keeps its buttons on screen.
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ALWAYS);
    gtk_window_resize(GTK_WINDOW(dialog), 640, 480);
    if (observed()) {
        tell({.kind = LayerEvent::ChooserShown, .window = info->hwndOwner, .flag = chooser.status != nullptr,
              .text = chooser.title, .dialog = dialog});
    }
    // Sent once the handle, dialog and status label exist, so the callback can set a starting
    // folder or status text straight away.
    call_back(chooser, BFFM_INITIALIZED, 0);
    int response = run_owned(info->hwndOwner, dialog);
    // From here on no selection change may reach the callback, while the result is read and the
    // dialog taken down.
    chooser.closing = true;
    g_signal_handler_disconnect(dialog, changed);

    ITEMIDLIST* result = nullptr;
    std::string path;
    if (response == GTK_RESPONSE_ACCEPT) {
        path = chooser_path(dialog);
        // Not added to the chooser's items, so it survives the clean-up below and belongs to the
        // caller, who frees it with CoTaskMemFree. Accepting a selection without a path still
        // returns an item, for which SHGetPathFromIDListA then fails.
        result = make_item(path);
        copy_display_name(path, dialog, info->pszDisplayName);
    }
    if (observed()) {
        std::string status = chooser.status != nullptr ? gtk_label_get_text(GTK_LABEL(chooser.status)) : "";
        tell({.kind = LayerEvent::ChooserClosed, .flag = result != nullptr, .text = path, .status = status});
    }
    gtk_widget_destroy(dialog);
    destroy_internal_window(chooser.handle);
    // Items the callback was given are no longer valid once the function returns.
    for (ITEMIDLIST* item : chooser.items) g_free(item);
    return result;
}

BOOL WINAPI SHGetPathFromIDListA(PCIDLIST_ABSOLUTE item, LPSTR out) {
    if (out == nullptr) return FALSE;
    std::string path = item_path(item);
    // Items without a file-system path, and paths too long for the buffer, fail.
    if (path.empty() || path.size() >= MAX_PATH) {
        out[0] = '\0';
        return FALSE;
    }
    // At most 259 bytes and the zero byte, which just fills a buffer of MAX_PATH (260).
    std::memcpy(out, path.c_str(), path.size() + 1);
    return TRUE;
}

// Matches the g_malloc0 in make_item; null is allowed and does nothing.
void WINAPI CoTaskMemFree(LPVOID memory) { g_free(memory); }
