// Message boxes and the folder browse dialog, as modal GTK dialogs that keep
// the program's posted messages flowing while they run.
#include <cstring>

#include "layer.h"
#include "test_state.h"

#include <shlobj.h>

namespace w32 {
namespace {

GtkWindow* owner_window(HWND owner) {
    Window* top = top_level_of(find_window(owner));
    return top != nullptr && top->gtk_window != nullptr ? GTK_WINDOW(top->gtk_window) : nullptr;
}

// ---- Message boxes ----

const char* icon_name(UINT type) {
    switch (type & MB_ICONMASK) {
    case MB_ICONWARNING: return "dialog-warning";
    case MB_ICONINFORMATION: return "dialog-information";
    case MB_ICONERROR: return "dialog-error";
    case MB_ICONQUESTION: return "dialog-question";
    default: return nullptr;
    }
}

const char* icon_kind(const gchar* name) {
    if (name == nullptr) return "";
    if (std::strcmp(name, "dialog-warning") == 0) return "warning";
    if (std::strcmp(name, "dialog-information") == 0) return "information";
    if (std::strcmp(name, "dialog-error") == 0) return "error";
    if (std::strcmp(name, "dialog-question") == 0) return "question";
    return "";
}

struct MessageBoxSession {
    HWND owner = nullptr;
    GtkWidget* dialog = nullptr;
    GtkWidget* label = nullptr;
    GtkWidget* image = nullptr;
};

// Test support: once the box is on screen, record what it shows and answer.
gboolean answer_message_box(gpointer data) {
    auto* session = static_cast<MessageBoxSession*>(data);
    if (!gtk_widget_get_mapped(session->dialog)) return G_SOURCE_CONTINUE;
    win32gtk_test::MessageBoxRecord record;
    record.owner = session->owner;
    record.caption = gtk_window_get_title(GTK_WINDOW(session->dialog));
    record.text = gtk_label_get_text(GTK_LABEL(session->label));
    const gchar* name = nullptr;
    if (session->image != nullptr) gtk_image_get_icon_name(GTK_IMAGE(session->image), &name, nullptr);
    record.icon = icon_kind(name);
    test_state().message_boxes.push_back(record);
    gtk_dialog_response(GTK_DIALOG(session->dialog), test_state().message_box_answer);
    return G_SOURCE_REMOVE;
}

GtkWidget* build_message_box(MessageBoxSession& session, LPCSTR text, LPCSTR caption, UINT type) {
    GtkWidget* dialog = gtk_dialog_new();
    session.dialog = dialog;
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
    GtkWidget* status = nullptr;
    const BROWSEINFOA* info = nullptr;
    std::vector<ITEMIDLIST*> items;  // handed to the callback; the dialog's own
    bool notified = false;
    std::string last_notified;
    bool closing = false;
    // Test support: the planned steps.
    guint stepper = 0;
    bool settled = false;
    gint64 wait_until = 0;
    std::size_t step = 0;
    bool step_started = false;
};

// An item list of our own: one item holding the path, then the terminator.
// An empty path gives an item with no file-system path.
ITEMIDLIST* make_item(const std::string& path) {
    std::size_t first = path.empty() ? 0 : 2 + path.size() + 1;
    auto* bytes = static_cast<unsigned char*>(g_malloc0(first + 2));
    if (first != 0) {
        auto size = static_cast<USHORT>(first);
        std::memcpy(bytes, &size, 2);
        std::memcpy(bytes + 2, path.c_str(), path.size() + 1);
    }
    return reinterpret_cast<ITEMIDLIST*>(bytes);
}

std::string item_path(PCIDLIST_ABSOLUTE item) {
    if (item == nullptr) return {};
    USHORT size = 0;
    std::memcpy(&size, item, 2);
    if (size <= 3) return {};
    return reinterpret_cast<const char*>(item) + 2;
}

std::string chooser_path(GtkWidget* dialog) {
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
    chooser->notified = true;
    chooser->last_notified = path;
    ITEMIDLIST* item = make_item(path);
    chooser->items.push_back(item);
    test_state().folder_chooser.selections.push_back(path);
    call_back(*chooser, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(item));
}

Chooser* chooser_of(HWND hwnd) {
    Window* window = find_window(hwnd);
    return window != nullptr ? static_cast<Chooser*>(window->dialog) : nullptr;
}

LRESULT CALLBACK chooser_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    Chooser* chooser = chooser_of(hwnd);
    if (chooser == nullptr) return 0;
    win32gtk_test::FolderChooserRecord& record = test_state().folder_chooser;
    switch (message) {
    case BFFM_SETSELECTIONA: {
        std::string path = wparam != 0 ? (lparam != 0 ? reinterpret_cast<const char*>(lparam) : "")
                                       : item_path(reinterpret_cast<PCIDLIST_ABSOLUTE>(lparam));
        if (!record.initial_selection_sent) {
            record.initial_selection_sent = true;
            record.initial_selection = path;
        }
        // GTK selects once the folder has loaded; "selection-changed" follows.
        if (!path.empty()) gtk_file_chooser_select_filename(GTK_FILE_CHOOSER(chooser->dialog), path.c_str());
        return TRUE;
    }
    case BFFM_SETSTATUSTEXTA: {
        const char* text = lparam != 0 ? reinterpret_cast<const char*>(lparam) : "";
        record.status_texts.push_back(text);
        if (chooser->status != nullptr) gtk_label_set_text(GTK_LABEL(chooser->status), displayable(text, std::strlen(text)).c_str());
        return 0;
    }
    case BFFM_ENABLEOK:
        gtk_dialog_set_response_sensitive(GTK_DIALOG(chooser->dialog), GTK_RESPONSE_ACCEPT, lparam != 0);
        return 0;
    default: return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}

// Test support: waits for the initial selection, then takes the planned steps.
gboolean take_planned_step(gpointer data) {
    auto* chooser = static_cast<Chooser*>(data);
    TestState& test = test_state();
    gint64 now = g_get_monotonic_time();
    if (!chooser->settled) {
        const std::string& initial = test.folder_chooser.initial_selection;
        bool reached = initial.empty() ? now >= chooser->wait_until : chooser->last_notified == initial;
        if (!reached && now < chooser->wait_until + 3 * G_USEC_PER_SEC) return G_SOURCE_CONTINUE;
        chooser->settled = true;
    }
    if (chooser->step >= test.folder_steps.size()) {
        chooser->stepper = 0;
        gtk_dialog_response(GTK_DIALOG(chooser->dialog), GTK_RESPONSE_CANCEL);
        return G_SOURCE_REMOVE;
    }
    const win32gtk_test::FolderStep& step = test.folder_steps[chooser->step];
    if (step.kind == win32gtk_test::FolderStep::Highlight) {
        if (!chooser->step_started) {
            chooser->step_started = true;
            chooser->wait_until = now + 5 * G_USEC_PER_SEC;
            gtk_file_chooser_select_filename(GTK_FILE_CHOOSER(chooser->dialog), step.path.c_str());
        }
        if (chooser->last_notified != step.path && now < chooser->wait_until) return G_SOURCE_CONTINUE;
        chooser->step_started = false;
        ++chooser->step;
        return G_SOURCE_CONTINUE;
    }
    chooser->stepper = 0;
    bool accept = step.kind == win32gtk_test::FolderStep::Accept;
    gtk_dialog_response(GTK_DIALOG(chooser->dialog), accept ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL);
    return G_SOURCE_REMOVE;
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
        gtk_box_reorder_child(GTK_BOX(content), title, 0);
        gtk_widget_show(title);
        test_state().folder_chooser.title = gtk_label_get_text(GTK_LABEL(title));
    }
    if ((info.ulFlags & BIF_STATUSTEXT) != 0) {
        chooser.status = gtk_label_new("");
        gtk_label_set_xalign(GTK_LABEL(chooser.status), 0);
        gtk_label_set_ellipsize(GTK_LABEL(chooser.status), PANGO_ELLIPSIZE_MIDDLE);
        gtk_file_chooser_set_extra_widget(GTK_FILE_CHOOSER(dialog), chooser.status);
        gtk_widget_show(chooser.status);
    }
    return dialog;
}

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
    std::size_t recorded = test_state().message_boxes.size();
    guint answerer = test_state().answer_message_boxes ? g_timeout_add(20, answer_message_box, &session) : 0;
    enter_modal_loop();
    int response = gtk_dialog_run(GTK_DIALOG(dialog));
    leave_modal_loop();
    bool has_cancel = (type & MB_TYPEMASK) == MB_OKCANCEL;
    // Escape or closing the box: Cancel where there is one, else OK.
    int result = response == IDOK || response == IDCANCEL ? response : has_cancel ? IDCANCEL : IDOK;
    if (test_state().message_boxes.size() > recorded) {
        test_state().message_boxes.back().result = result;
    } else if (answerer != 0) {
        g_source_remove(answerer);  // closed before it was answered
    }
    gtk_widget_destroy(dialog);
    return result;
}

PIDLIST_ABSOLUTE WINAPI SHBrowseForFolderA(LPBROWSEINFOA info) {
    if (info == nullptr || !ensure_gtk()) return nullptr;
    TestState& test = test_state();
    test.folder_chooser = {};
    test.folder_chooser.shown = true;
    test.folder_chooser.owner = info->hwndOwner;
    test.folder_chooser.has_status_line = (info->ulFlags & BIF_STATUSTEXT) != 0;
    Chooser chooser;
    chooser.info = info;
    GtkWidget* dialog = build_chooser(chooser, *info);
    chooser.handle = create_internal_window(chooser_proc, dialog);
    find_window(chooser.handle)->dialog = &chooser;
    gulong changed = g_signal_connect(dialog, "selection-changed", G_CALLBACK(on_selection_changed), &chooser);
    gtk_widget_show(dialog);
    // The chooser sizes itself for a large screen when shown; this fits 800 by
    // 600, and centring again after the resize keeps its buttons on screen.
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ALWAYS);
    gtk_window_resize(GTK_WINDOW(dialog), 640, 480);
    call_back(chooser, BFFM_INITIALIZED, 0);
    if (test.folder_chooser_planned) {
        test.folder_chooser_planned = false;
        chooser.wait_until = g_get_monotonic_time() + G_USEC_PER_SEC / 2;
        chooser.stepper = g_timeout_add(25, take_planned_step, &chooser);
    }
    enter_modal_loop();
    int response = gtk_dialog_run(GTK_DIALOG(dialog));
    leave_modal_loop();
    chooser.closing = true;
    if (chooser.stepper != 0) g_source_remove(chooser.stepper);
    g_signal_handler_disconnect(dialog, changed);

    ITEMIDLIST* result = nullptr;
    if (response == GTK_RESPONSE_ACCEPT) {
        std::string path = chooser_path(dialog);
        result = make_item(path);
        copy_display_name(path, dialog, info->pszDisplayName);
        test.folder_chooser.confirmed = true;
        test.folder_chooser.result_path = path;
    }
    if (chooser.status != nullptr) test.folder_chooser.status_line = gtk_label_get_text(GTK_LABEL(chooser.status));
    gtk_widget_destroy(dialog);
    destroy_internal_window(chooser.handle);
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
    std::memcpy(out, path.c_str(), path.size() + 1);
    return TRUE;
}

void WINAPI CoTaskMemFree(LPVOID memory) { g_free(memory); }
