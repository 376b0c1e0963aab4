// Files dropped from the desktop: DragAcceptFiles, WM_DROPFILES and the
// drop handle's queries. A window that accepts files is a GTK drag
// destination for text/uri-list alone, so a file manager's drop never lands
// in an edit as the text of its links, and nothing else is taken; a drop of
// local files is posted to the window as WM_DROPFILES.
#include <map>
#include <string_view>

#include "layer.h"

namespace w32 {
namespace {

struct DropState {
    std::map<HDROP, std::vector<std::string>> drops;  // until DragFinish
    std::uintptr_t next_drop = 0x50000;
};

DropState drop_state;

constexpr char kUriList[] = "text/uri-list";

bool same_host_name(std::string_view host, const char* name) {
    return g_ascii_strcasecmp(std::string(host).c_str(), name) == 0;
}

bool is_this_machine(std::string_view host) {
    return host.empty() || same_host_name(host, "localhost") || same_host_name(host, g_get_host_name());
}

// A byte of zero would end the path early, so it is refused like a broken escape.
bool percent_decoded(std::string_view text, std::string& decoded) {
    decoded.clear();
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '%') {
            decoded += text[at];
            continue;
        }
        int high = at + 2 < text.size() ? g_ascii_xdigit_value(text[at + 1]) : -1;
        int low = at + 2 < text.size() ? g_ascii_xdigit_value(text[at + 2]) : -1;
        if (high < 0 || low < 0 || (high == 0 && low == 0)) return false;
        decoded += static_cast<char>(high * 16 + low);
        at += 2;
    }
    return true;
}

// A file: URI of this machine (no host, localhost or its own name) as a path.
bool local_path(std::string_view uri, std::string& path) {
    if (uri.size() < 5 || g_ascii_strncasecmp(uri.data(), "file:", 5) != 0) return false;
    std::string_view rest = uri.substr(5);
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos || !is_this_machine(rest.substr(0, slash))) return false;
        rest.remove_prefix(slash);
    }
    return !rest.empty() && rest[0] == '/' && percent_decoded(rest, path);
}

// The paths of a uri-list (lines ending CR LF, '#' lines comments); false,
// with nothing to drop, when any item is not a local file.
bool local_paths(std::string_view list, std::vector<std::string>& paths) {
    while (!list.empty()) {
        std::size_t end = list.find('\n');
        std::string_view line = list.substr(0, end);
        list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == '#') continue;
        std::string path;
        if (!local_path(line, path)) return false;
        paths.push_back(path);
    }
    return !paths.empty();
}

HWND window_of(gpointer data) { return static_cast<HWND>(data); }

gboolean on_drag_motion(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer) {
    bool takes = gtk_drag_dest_find_target(widget, context, nullptr) != GDK_NONE &&
                 (gdk_drag_context_get_actions(context) & GDK_ACTION_COPY) != 0;
    gdk_drag_status(context, takes ? GDK_ACTION_COPY : static_cast<GdkDragAction>(0), time);
    return TRUE;  // an edit's own handler would offer a place for text
}

void on_drag_leave(GtkWidget* widget, GdkDragContext*, guint, gpointer) {
    g_signal_stop_emission_by_name(widget, "drag-leave");
}

gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer) {
    GdkAtom target = gtk_drag_dest_find_target(widget, context, nullptr);
    if (target == GDK_NONE) return FALSE;
    gtk_drag_get_data(widget, context, target, time);
    return TRUE;
}

void on_drag_data(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint,
                  guint time, gpointer window) {
    g_signal_stop_emission_by_name(widget, "drag-data-received");  // never inserted as text
    const guchar* bytes = gtk_selection_data_get_data(data);
    gint length = gtk_selection_data_get_length(data);
    bool taken = bytes != nullptr && length > 0 &&
                 post_dropped_uri_list(window_of(window),
                                       std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length)));
    gtk_drag_finish(context, taken, FALSE, time);
}

GtkWidget* drop_widget(const Window& window) {
    return window.gtk_window != nullptr ? window.gtk_window : input_widget(window);
}

void accept_drops(Window& window, GtkWidget* widget) {
    static const GtkTargetEntry targets[] = {{const_cast<gchar*>(kUriList), 0, 0}};
    // Only copying: a move would tell the file manager to delete what it gave.
    gtk_drag_dest_set(widget, static_cast<GtkDestDefaults>(0), targets, 1, GDK_ACTION_COPY);
    if (g_object_get_data(G_OBJECT(widget), "win32gtk-drops") != nullptr) return;
    g_object_set_data(G_OBJECT(widget), "win32gtk-drops", window.handle);
    gpointer data = window.handle;
    g_signal_connect(widget, "drag-motion", G_CALLBACK(on_drag_motion), data);
    g_signal_connect(widget, "drag-leave", G_CALLBACK(on_drag_leave), data);
    g_signal_connect(widget, "drag-drop", G_CALLBACK(on_drag_drop), data);
    g_signal_connect(widget, "drag-data-received", G_CALLBACK(on_drag_data), data);
}

}  // namespace

void refuse_drops(GtkWidget* widget) { gtk_drag_dest_unset(widget); }

bool post_dropped_uri_list(HWND hwnd, const std::string& uri_list) {
    Window* window = find_window(hwnd);
    std::vector<std::string> paths;
    if (window == nullptr || (window->ex_style & WS_EX_ACCEPTFILES) == 0 || !local_paths(uri_list, paths)) {
        return false;
    }
    HDROP drop = reinterpret_cast<HDROP>(drop_state.next_drop);
    drop_state.next_drop += 4;
    drop_state.drops[drop] = std::move(paths);
    return PostMessageA(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0) != FALSE;
}

}  // namespace w32

using namespace w32;

void WINAPI DragAcceptFiles(HWND hwnd, BOOL accept) {
    Window* window = find_window(hwnd);
    if (window == nullptr) return;
    GtkWidget* widget = drop_widget(*window);
    if (accept) {
        window->ex_style |= WS_EX_ACCEPTFILES;
        if (widget != nullptr) accept_drops(*window, widget);
    } else {
        window->ex_style &= ~static_cast<DWORD>(WS_EX_ACCEPTFILES);
        if (widget != nullptr) refuse_drops(widget);
    }
}

UINT WINAPI DragQueryFileA(HDROP drop, UINT index, LPSTR buffer, UINT capacity) {
    auto found = drop_state.drops.find(drop);
    if (found == drop_state.drops.end()) return 0;
    const std::vector<std::string>& paths = found->second;
    if (index == 0xFFFFFFFF) return static_cast<UINT>(paths.size());
    if (index >= paths.size()) return 0;
    if (buffer == nullptr) return static_cast<UINT>(paths[index].size());
    return static_cast<UINT>(copy_text(paths[index], capacity, reinterpret_cast<LPARAM>(buffer)));
}

void WINAPI DragFinish(HDROP drop) { drop_state.drops.erase(drop); }
