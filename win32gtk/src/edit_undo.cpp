// An edit's one-level undo, as the Windows edit control keeps it: one
// record of the last change (where it is, how many characters it put in,
// the text it took out), which Ctrl+Z or EM_UNDO swaps back, so that a
// second undo redoes it. Typing on from where the last insertion ended
// adds to it; a deletion right beside the last deletion (Backspace on,
// Delete on) adds to it; anything else starts a new record. GTK 3's entry
// and text view keep no undo of their own.
#include "layer.h"

namespace w32 {
namespace {

Window* recording_into(gpointer data) {
    Window* control = find_window(static_cast<HWND>(data));
    if (control == nullptr || control->state.programmatic || control->state.undo.applying) return nullptr;
    return control;
}

int length_of(const char* text, gint bytes) {
    return static_cast<int>(g_utf8_strlen(text, bytes));
}

void record_insertion(EditUndo& undo, int at, int characters) {
    if (characters <= 0) return;
    if (undo.can_undo && at == undo.position + undo.inserted) {
        undo.inserted += characters;
        return;
    }
    undo = EditUndo{true, at, characters, {}, false};
}

void record_deletion(EditUndo& undo, int start, int end, const std::string& removed) {
    if (end <= start) return;
    if (undo.can_undo && undo.inserted == 0 && end == undo.position) {
        undo.deleted.insert(0, removed);
        undo.position = start;
        return;
    }
    if (undo.can_undo && undo.inserted == 0 && start == undo.position) {
        undo.deleted += removed;
        return;
    }
    undo = EditUndo{true, start, 0, removed, false};
}

void on_entry_insert(GtkEditable*, gchar* text, gint length, gint* position, gpointer data) {
    if (Window* control = recording_into(data)) record_insertion(control->state.undo, *position, length_of(text, length));
}

void on_entry_delete(GtkEditable* editable, gint start, gint end, gpointer data) {
    Window* control = recording_into(data);
    if (control == nullptr) return;
    if (end < 0) end = length_of(gtk_entry_get_text(GTK_ENTRY(editable)), -1);
    gchar* removed = gtk_editable_get_chars(editable, start, end);
    record_deletion(control->state.undo, start, end, removed);
    g_free(removed);
}

void on_buffer_insert(GtkTextBuffer*, GtkTextIter* location, gchar* text, gint length, gpointer data) {
    if (Window* control = recording_into(data)) {
        record_insertion(control->state.undo, gtk_text_iter_get_offset(location), length_of(text, length));
    }
}

void on_buffer_delete(GtkTextBuffer* buffer, GtkTextIter* start, GtkTextIter* end, gpointer data) {
    Window* control = recording_into(data);
    if (control == nullptr) return;
    gchar* removed = gtk_text_buffer_get_text(buffer, start, end, TRUE);
    record_deletion(control->state.undo, gtk_text_iter_get_offset(start), gtk_text_iter_get_offset(end), removed);
    g_free(removed);
}

// The key's letter on a Latin layout: under another layout (Cyrillic,
// Greek) the same key is looked up in the first group that gives a Latin
// letter, so Ctrl+Z stays where it is on the keyboard.
guint latin_key(const GdkEventKey* event) {
    guint key = gdk_keyval_to_lower(event->keyval);
    if (key < 0x100) return key;
    GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_window_get_display(event->window));
    GdkKeymapKey* keys = nullptr;
    guint* keyvals = nullptr;
    gint count = 0;
    if (gdk_keymap_get_entries_for_keycode(keymap, event->hardware_keycode, &keys, &keyvals, &count)) {
        for (gint i = 0; i < count; ++i) {
            guint candidate = gdk_keyval_to_lower(keyvals[i]);
            if (keys[i].level == 0 && candidate < 0x100) {
                key = candidate;
                break;
            }
        }
        g_free(keys);
        g_free(keyvals);
    }
    return key;
}

gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer data) {
    bool control_only = (event->state & GDK_CONTROL_MASK) != 0 && (event->state & GDK_MOD1_MASK) == 0;
    if (!control_only || latin_key(event) != GDK_KEY_z) return FALSE;
    if (Window* control = find_window(static_cast<HWND>(data))) undo_edit(*control);
    return TRUE;
}

// Swaps `count` characters at `at` for `text`, and returns what they were.
std::string swap_entry_text(GtkEditable* editable, int at, int count, const std::string& text) {
    gchar* taken = gtk_editable_get_chars(editable, at, at + count);
    std::string before = taken;
    g_free(taken);
    gtk_editable_delete_text(editable, at, at + count);
    gint position = at;
    gtk_editable_insert_text(editable, text.data(), static_cast<gint>(text.size()), &position);
    return before;
}

std::string swap_buffer_text(GtkTextBuffer* buffer, int at, int count, const std::string& text) {
    GtkTextIter start;
    GtkTextIter end;
    gtk_text_buffer_get_iter_at_offset(buffer, &start, at);
    gtk_text_buffer_get_iter_at_offset(buffer, &end, at + count);
    gchar* taken = gtk_text_buffer_get_text(buffer, &start, &end, TRUE);
    std::string before = taken;
    g_free(taken);
    gtk_text_buffer_delete(buffer, &start, &end);
    gtk_text_buffer_insert(buffer, &start, text.data(), static_cast<gint>(text.size()));
    return before;
}

// The put-back text is selected, the caret at its end.
void select_put_back(Window& control, int start, int end) {
    if (control.state.entry != nullptr) {
        gtk_editable_select_region(GTK_EDITABLE(control.state.entry), start, end);
        return;
    }
    GtkTextView* view = GTK_TEXT_VIEW(control.state.text_view);
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(view);
    GtkTextIter from;
    GtkTextIter to;
    gtk_text_buffer_get_iter_at_offset(buffer, &from, start);
    gtk_text_buffer_get_iter_at_offset(buffer, &to, end);
    gtk_text_buffer_select_range(buffer, &to, &from);
    gtk_text_view_scroll_mark_onscreen(view, gtk_text_buffer_get_insert(buffer));
}

}  // namespace

void connect_edit_undo(Window& control) {
    gpointer data = control.handle;
    if (GtkWidget* entry = control.state.entry) {
        g_signal_connect(entry, "insert-text", G_CALLBACK(on_entry_insert), data);
        g_signal_connect(entry, "delete-text", G_CALLBACK(on_entry_delete), data);
        g_signal_connect(entry, "key-press-event", G_CALLBACK(on_key_press), data);
    } else if (GtkWidget* view = control.state.text_view) {
        GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
        g_signal_connect(buffer, "insert-text", G_CALLBACK(on_buffer_insert), data);
        g_signal_connect(buffer, "delete-range", G_CALLBACK(on_buffer_delete), data);
        g_signal_connect(view, "key-press-event", G_CALLBACK(on_key_press), data);
    }
}

bool undo_edit(Window& control) {
    EditUndo& undo = control.state.undo;
    if (!undo.can_undo) return false;
    const std::string put_back = undo.deleted;
    undo.applying = true;
    std::string taken = control.state.entry != nullptr
                            ? swap_entry_text(GTK_EDITABLE(control.state.entry), undo.position, undo.inserted, put_back)
                            : swap_buffer_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(control.state.text_view)),
                                               undo.position, undo.inserted, put_back);
    undo.applying = false;
    int put_back_length = length_of(put_back.c_str(), -1);
    undo = EditUndo{true, undo.position, put_back_length, std::move(taken), false};
    select_put_back(control, undo.position, undo.position + put_back_length);
    return true;
}

}  // namespace w32
