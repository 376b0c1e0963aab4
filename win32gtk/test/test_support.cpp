// The test library's side of win32gtk_test.h: an observer of the layer that
// keeps the records and answers the dialogs, installed as this library loads.
#include <algorithm>
#include <cstring>
#include <memory>

#include "layer.h"
#include "layer_events.h"

#include <win32gtk_test.h>

namespace win32gtk_test {
namespace {

// Both totals only grow, and counts() gets the number alive from their difference: 5 created and 3
// deleted leave 2 alive.
struct ObjectCounts {
    long created = 0;
    long deleted = 0;
};

// A message box on screen, answered once it is mapped.
struct OpenBox {
    HWND owner = nullptr;
    GtkWidget* dialog = nullptr;
    GtkWidget* label = nullptr;
    GtkWidget* image = nullptr;
    // GLib source id of the timeout polling this box, 0 when none runs. message_box_closed uses it
    // to stop a timeout that would otherwise go on with a freed box.
    guint answerer = 0;
    // Set once the box has its entry in message_boxes, which is then still waiting for its result.
    bool recorded = false;
};

// The planned folder-chooser steps and where they stand.
struct ChooserScript {
    // Tells an empty plan, which cancels the chooser, from no plan, which leaves it to the person
    // at the screen.
    bool planned = false;
    std::vector<FolderStep> steps;
    GtkWidget* dialog = nullptr;
    guint stepper = 0;
    bool settled = false;
    // Deadline in monotonic microseconds. It first covers the initial selection, then each
    // Highlight sets it anew.
    gint64 wait_until = 0;
    std::size_t step = 0;
    // True while the current Highlight has been sent but not confirmed, so later ticks neither
    // send it again nor push back its deadline.
    bool step_started = false;
    std::string last_notified;
};

struct Records {
    bool quit_posted = false;
    int quit_code = 0;
    bool answer_message_boxes = false;
    int message_box_answer = IDOK;
    std::vector<MessageBoxRecord> message_boxes;
    // Held by pointer because each answering timeout keeps the address of its OpenBox, which must
    // not move when the vector grows.
    std::vector<std::unique_ptr<OpenBox>> open_boxes;  // innermost last
    ChooserScript chooser;
    FolderChooserRecord folder_chooser;
    std::vector<PaintRecord> paints;
    // Used as a stack, since one paint can begin while another is still running.
    std::vector<long> paint_starts;  // drawing calls when each running paint began
    long drawing_calls = 0;
    ObjectCounts pens;
    ObjectCounts brushes;
    ObjectCounts fonts;
    ObjectCounts device_contexts;
};

Records records;

// Matches the icon-theme names of the four standard dialog images. A box without an image leaves
// the name null, which gives "" like any other name.
const char* icon_kind(const gchar* name) {
    if (name == nullptr) return "";
    if (std::strcmp(name, "dialog-warning") == 0) return "warning";
    if (std::strcmp(name, "dialog-information") == 0) return "information";
    if (std::strcmp(name, "dialog-error") == 0) return "error";
    if (std::strcmp(name, "dialog-question") == 0) return "question";
    return "";
}

// Once the box is on screen, record what it shows and answer.
gboolean answer_message_box(gpointer data) {
    auto* box = static_cast<OpenBox*>(data);
    if (!gtk_widget_get_mapped(box->dialog)) return G_SOURCE_CONTINUE;
    MessageBoxRecord record;
    record.owner = box->owner;
    record.caption = gtk_window_get_title(GTK_WINDOW(box->dialog));
    record.text = gtk_label_get_text(GTK_LABEL(box->label));
    const gchar* name = nullptr;
    if (box->image != nullptr) gtk_image_get_icon_name(GTK_IMAGE(box->image), &name, nullptr);
    record.icon = icon_kind(name);
    // The entry goes in before the response is sent, because the response can close the dialog,
    // and message_box_closed then writes the result into it.
    records.message_boxes.push_back(record);
    box->recorded = true;
    box->answerer = 0;
    // The answer is read now, not when the box opened, so a later answer_message_boxes call still
    // counts for a box waiting to be mapped. The box is not touched after this, as closing the
    // dialog frees it.
    gtk_dialog_response(GTK_DIALOG(box->dialog), records.message_box_answer);
    return G_SOURCE_REMOVE;
}

void message_box_shown(const w32::LayerEvent& event) {
    auto box = std::make_unique<OpenBox>();
    box->owner = event.window;
    box->dialog = event.dialog;
    box->label = event.label;
    box->image = event.image;
    // Decided once, as the box opens: a box shown while answering is off gets no timeout and is
    // never recorded, even if answering is turned on before it closes.
    if (records.answer_message_boxes) box->answerer = g_timeout_add(20, answer_message_box, box.get());
    records.open_boxes.push_back(std::move(box));
}

void message_box_closed(const w32::LayerEvent& event) {
    if (records.open_boxes.empty()) return;
    // Boxes nest, so the one closing is taken to be the last one opened.
    OpenBox& box = *records.open_boxes.back();
    if (box.recorded) {
        records.message_boxes.back().result = static_cast<int>(event.number);
    } else if (box.answerer != 0) {
        g_source_remove(box.answerer);  // closed before it was answered
    }
    records.open_boxes.pop_back();
}

// How long the chooser may take to show a folder it was sent or was told to
// highlight: far more than it needs on a loaded machine.
constexpr gint64 chooser_patience = 10 * G_USEC_PER_SEC;

// Searches the widget tree depth first and returns the first tree view it meets, or null when
// there is none.
GtkTreeView* file_list_in(GtkWidget* widget) {
    if (GTK_IS_TREE_VIEW(widget)) return GTK_TREE_VIEW(widget);
    if (!GTK_IS_CONTAINER(widget)) return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    GtkTreeView* found = nullptr;
    for (GList* child = children; child != nullptr && found == nullptr; child = child->next) {
        found = file_list_in(static_cast<GtkWidget*>(child->data));
    }
    // Only the list belongs to the caller; the widgets in it stay with their container.
    g_list_free(children);
    return found;
}

// Compares the chooser's folder with the parent of `path`: for "/tmp/a/missing" it holds once the
// chooser is in "/tmp/a". The comparison is by text, so the same folder reached through a symbolic
// link under another name does not match.
bool showing_folder_of(GtkWidget* dialog, const std::string& path) {
    gchar* current = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialog));
    gchar* parent = g_path_get_dirname(path.c_str());
    // A relative parent is resolved against the working directory: "missing" has the parent ".",
    // which becomes that directory's full path.
    gchar* absolute = g_path_is_absolute(parent) ? g_strdup(parent) : g_canonicalize_filename(parent, nullptr);
    bool same = current != nullptr && std::strcmp(current, absolute) == 0;
    g_free(absolute);
    g_free(parent);
    g_free(current);
    return same;
}

// The chooser takes its starting folder as it is mapped. An initial selection
// of something that exists is shown once its folder has loaded. One that does
// not exist is never shown, but the chooser still moves to its folder, and a
// highlight sent before that folder's list is filled in is lost: the list has
// its model once the folder has loaded.
bool initial_selection_shown(const ChooserScript& chooser) {
    if (!gtk_widget_get_mapped(chooser.dialog)) return false;
    const std::string& initial = records.folder_chooser.initial_selection;
    // With no selection sent there is nothing to wait for beyond the mapping.
    if (initial.empty()) return true;
    if (g_file_test(initial.c_str(), G_FILE_TEST_EXISTS)) return chooser.last_notified == initial;
    GtkTreeView* list = file_list_in(chooser.dialog);
    return showing_folder_of(chooser.dialog, initial) && list != nullptr && gtk_tree_view_get_model(list) != nullptr;
}

// Ends the script with the reason in the record, so the test's checks fail
// with it in view.
gboolean give_up(ChooserScript& chooser, const std::string& reason) {
    records.folder_chooser.script_failure = reason;
    g_printerr("folder chooser script: %s\n", reason.c_str());
    // The timeout ends through the G_SOURCE_REMOVE below, so its id is dropped first; otherwise
    // chooser_closed would try to remove a source that is already ending.
    chooser.stepper = 0;
    gtk_dialog_response(GTK_DIALOG(chooser.dialog), GTK_RESPONSE_CANCEL);
    return G_SOURCE_REMOVE;
}

// Waits for the initial selection, then takes the planned steps.
gboolean take_planned_step(gpointer) {
    ChooserScript& chooser = records.chooser;
    gint64 now = g_get_monotonic_time();
    if (!chooser.settled) {
        if (!initial_selection_shown(chooser)) {
            if (now < chooser.wait_until) return G_SOURCE_CONTINUE;
            return give_up(chooser, "the initial selection \"" + records.folder_chooser.initial_selection +
                                        "\" was never shown");
        }
        chooser.settled = true;
    }
    // Reached with an empty plan, or when the last Highlight is done and no Accept or Cancel
    // followed it.
    if (chooser.step >= chooser.steps.size()) {
        chooser.stepper = 0;
        gtk_dialog_response(GTK_DIALOG(chooser.dialog), GTK_RESPONSE_CANCEL);
        return G_SOURCE_REMOVE;
    }
    const FolderStep& step = chooser.steps[chooser.step];
    if (step.kind == FolderStep::Highlight) {
        if (!chooser.step_started) {
            chooser.step_started = true;
            chooser.wait_until = now + chooser_patience;
            gtk_file_chooser_select_filename(GTK_FILE_CHOOSER(chooser.dialog), step.path.c_str());
        }
        // The notification may come during the call above or on a later tick. If the highlight was
        // already on this path, the step is done at once.
        if (chooser.last_notified != step.path) {
            if (now < chooser.wait_until) return G_SOURCE_CONTINUE;
            return give_up(chooser, "the highlight never reached \"" + step.path + "\"");
        }
        // Cleared so that a following Highlight is sent in its turn and gets its own deadline.
        chooser.step_started = false;
        ++chooser.step;
        return G_SOURCE_CONTINUE;
    }
    // Accept and Cancel both end the script, so steps planned after them are not taken.
    chooser.stepper = 0;
    bool accept = step.kind == FolderStep::Accept;
    gtk_dialog_response(GTK_DIALOG(chooser.dialog), accept ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL);
    return G_SOURCE_REMOVE;
}

void chooser_shown(const w32::LayerEvent& event) {
    // Starts a new record for each chooser. Anything reported before this event is wiped, so the
    // selection and status events have to follow it.
    records.folder_chooser = {};
    records.folder_chooser.shown = true;
    records.folder_chooser.owner = event.window;
    records.folder_chooser.title = event.text;
    records.folder_chooser.has_status_line = event.flag;
    ChooserScript& chooser = records.chooser;
    // The plan is taken out before the script is reset. The reset also clears `planned`, so one
    // plan serves one chooser.
    std::vector<FolderStep> steps = std::move(chooser.steps);
    bool planned = chooser.planned;
    chooser = {};
    chooser.dialog = event.dialog;
    if (!planned) return;
    chooser.steps = std::move(steps);
    chooser.wait_until = g_get_monotonic_time() + chooser_patience;
    chooser.stepper = g_timeout_add(25, take_planned_step, nullptr);
}

void selection_set(const std::string& path) {
    // Only the first selection the program sends counts as the initial one; later ones leave the
    // record as it is.
    if (records.folder_chooser.initial_selection_sent) return;
    records.folder_chooser.initial_selection_sent = true;
    records.folder_chooser.initial_selection = path;
}

void selection_changed(const std::string& path) {
    records.folder_chooser.selections.push_back(path);
    // This is what a waiting Highlight, and the wait for an existing initial selection, compare
    // against.
    records.chooser.last_notified = path;
}

void chooser_closed(const w32::LayerEvent& event) {
    // The dialog may close before the script has finished, and the timeout must not run on with a
    // dialog that is gone.
    if (records.chooser.stepper != 0) g_source_remove(records.chooser.stepper);
    // Also discards a plan made while this chooser was open; plan the next one after it has
    // closed.
    records.chooser = {};
    records.folder_chooser.confirmed = event.flag;
    records.folder_chooser.result_path = event.text;
    records.folder_chooser.status_line = event.status;
}

// The count is the growth of the running total, so an outer paint includes the calls of one nested
// in it. Outer starts at 10, inner runs from 12 to 15, outer ends at 16: the records say 3, then
// 6. An end without a start records 0.
void paint_ended(const w32::LayerEvent& event) {
    long before = records.paint_starts.empty() ? records.drawing_calls : records.paint_starts.back();
    if (!records.paint_starts.empty()) records.paint_starts.pop_back();
    records.paints.push_back({event.window, event.message, records.drawing_calls - before});
}

ObjectCounts& counts_of(w32::ObjectKind kind) {
    switch (kind) {
    case w32::ObjectKind::Pen: return records.pens;
    case w32::ObjectKind::Brush: return records.brushes;
    // Every kind other than a pen or a brush is counted as a font.
    default: return records.fonts;
    }
}

void observe(const w32::LayerEvent& event) {
    using w32::LayerEvent;
    switch (event.kind) {
    case LayerEvent::PaintStarting: records.paint_starts.push_back(records.drawing_calls); break;
    case LayerEvent::PaintEnded: paint_ended(event); break;
    case LayerEvent::DrawingCall: ++records.drawing_calls; break;
    case LayerEvent::ObjectCreated: ++counts_of(event.object).created; break;
    case LayerEvent::ObjectDeleted: ++counts_of(event.object).deleted; break;
    case LayerEvent::ContextCreated: ++records.device_contexts.created; break;
    case LayerEvent::ContextReleased: ++records.device_contexts.deleted; break;
    case LayerEvent::QuitPosted:
        records.quit_posted = true;
        records.quit_code = static_cast<int>(event.number);
        break;
    case LayerEvent::MessageBoxShown: message_box_shown(event); break;
    case LayerEvent::MessageBoxClosed: message_box_closed(event); break;
    case LayerEvent::ChooserShown: chooser_shown(event); break;
    case LayerEvent::ChooserSelectionSet: selection_set(event.text); break;
    case LayerEvent::ChooserSelectionChanged: selection_changed(event.text); break;
    case LayerEvent::ChooserStatusSet: records.folder_chooser.status_texts.push_back(event.text); break;
    case LayerEvent::ChooserClosed: chooser_closed(event); break;
    }
}

// Installed before main, so the first window of a test is already observed.
const bool observer_installed = (w32::layer_observer() = observe, true);

GdiCounts counts(const ObjectCounts& counted) {
    return {counted.created, counted.deleted, counted.created - counted.deleted};
}

// Reads one 32-bit pixel in native byte order and drops its top byte: 0xFF336699 gives RGB(0x33,
// 0x66, 0x99). The caller checks that x and y are inside the image.
COLORREF pixel_of(const unsigned char* data, int stride, int x, int y) {
    std::uint32_t value = 0;
    std::memcpy(&value, data + static_cast<std::ptrdiff_t>(y) * stride + 4 * x, 4);
    return RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

// Captures the whole top-level window even when given a child control, so pixel positions count
// from the top-level's corner. Returns null before the window is realized; otherwise the caller
// must unref the image.
GdkPixbuf* screen_image(HWND window) {
    w32::Window* top = w32::top_level_of(w32::find_window(window));
    if (top == nullptr || top->gtk_window == nullptr) return nullptr;
    GdkWindow* gdk_window = gtk_widget_get_window(top->gtk_window);
    if (gdk_window == nullptr) return nullptr;
    return gdk_pixbuf_get_from_window(gdk_window, 0, 0, top->width, top->height);
}

}  // namespace

bool display_available() { return w32::ensure_gtk(); }

void run_pending() {
    if (!w32::ensure_gtk()) return;
    gdk_display_flush(gdk_display_get_default());
    // Delivered messages can cause new GTK work and the other way round, so rounds repeat until
    // neither side did anything. The cap ends a run in which the two keep feeding each other.
    for (int round = 0; round < 10000; ++round) {
        bool worked = false;
        while (g_main_context_pending(nullptr)) {
            g_main_context_iteration(nullptr, FALSE);
            worked = true;
        }
        if (w32::deliver_pending_messages()) worked = true;
        if (!worked) break;
    }
    // Left until the loop is over, when none of the callbacks it started is still running.
    w32::free_retired_windows();
}

void run_for(int milliseconds) {
    gint64 end = g_get_monotonic_time() + static_cast<gint64>(milliseconds) * 1000;
    do {
        run_pending();
        g_usleep(2000);
    } while (g_get_monotonic_time() < end);
    // Picks up what arrived during the last sleep.
    run_pending();
}

bool run_until(const std::function<bool()>& done, int timeout_ms) {
    gint64 end = g_get_monotonic_time() + static_cast<gint64>(timeout_ms) * 1000;
    run_pending();
    // The condition is tested before the clock and after a full pass, so a timeout of 0 still
    // gives pending work one chance. `done` is called repeatedly, and once more for the result, so
    // it must bear that.
    while (!done() && g_get_monotonic_time() < end) {
        g_usleep(2000);
        run_pending();
    }
    return done();
}

bool quit_posted(int* exit_code) {
    // Written even when no quit is pending; the code is then that of an earlier quit, or 0.
    if (exit_code != nullptr) *exit_code = records.quit_code;
    return records.quit_posted;
}

// Leaves the stored code in place until the next quit replaces it.
void clear_quit() { records.quit_posted = false; }

void answer_message_boxes(int answer) {
    records.answer_message_boxes = true;
    records.message_box_answer = answer;
}

// Affects boxes opened from now on; one already waiting to be mapped is still answered.
void stop_answering_message_boxes() { records.answer_message_boxes = false; }

// Returns the live list, so references to its entries may stop being valid when another box is
// recorded.
const std::vector<MessageBoxRecord>& message_boxes() { return records.message_boxes; }

void clear_message_boxes() { records.message_boxes.clear(); }

// Replaces a plan not yet used. An empty list is still a plan: the chooser opens, settles and is
// cancelled.
void plan_folder_chooser(std::vector<FolderStep> steps) {
    records.chooser.planned = true;
    records.chooser.steps = std::move(steps);
}

// The live record, overwritten when the next chooser opens; copy it to compare two.
const FolderChooserRecord& last_folder_chooser() { return records.folder_chooser; }

const std::vector<PaintRecord>& paints() { return records.paints; }

void clear_paints() { records.paints.clear(); }

long drawing_calls() { return records.drawing_calls; }

GdiCounts pens() { return counts(records.pens); }
GdiCounts brushes() { return counts(records.brushes); }
GdiCounts fonts() { return counts(records.fonts); }
GdiCounts device_contexts() { return counts(records.device_contexts); }

bool save_backing_png(HWND window, const char* png_path) {
    w32::Window* record = w32::find_window(window);
    if (record == nullptr || record->backing == nullptr) return false;
    // Cairo may still hold drawing back, so it is flushed before the pixels are read.
    cairo_surface_flush(record->backing);
    return cairo_surface_write_to_png(record->backing, png_path) == CAIRO_STATUS_SUCCESS;
}

COLORREF backing_pixel(HWND window, int x, int y) {
    w32::Window* record = w32::find_window(window);
    if (record == nullptr || record->backing == nullptr) return CLR_INVALID;
    cairo_surface_flush(record->backing);
    if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(record->backing) ||
        y >= cairo_image_surface_get_height(record->backing)) {
        return CLR_INVALID;
    }
    return pixel_of(cairo_image_surface_get_data(record->backing),
                    cairo_image_surface_get_stride(record->backing), x, y);
}

bool save_screen_png(HWND window, const char* png_path) {
    GdkPixbuf* image = screen_image(window);
    if (image == nullptr) return false;
    bool saved = gdk_pixbuf_save(image, png_path, "png", nullptr, nullptr);
    g_object_unref(image);
    return saved;
}

COLORREF screen_pixel(HWND window, int x, int y) {
    GdkPixbuf* image = screen_image(window);
    if (image == nullptr) return CLR_INVALID;
    COLORREF colour = CLR_INVALID;
    if (x >= 0 && y >= 0 && x < gdk_pixbuf_get_width(image) && y < gdk_pixbuf_get_height(image)) {
        // Pixels take 3 or 4 bytes depending on alpha and rows may be padded, so the offset uses
        // the channel count and the row stride.
        const guchar* p = gdk_pixbuf_read_pixels(image) + y * gdk_pixbuf_get_rowstride(image) +
                          x * gdk_pixbuf_get_n_channels(image);
        colour = RGB(p[0], p[1], p[2]);
    }
    g_object_unref(image);
    return colour;
}

// The same delete event a window manager's close request brings.
void request_close(HWND window) {
    w32::Window* record = w32::find_window(window);
    if (record != nullptr && record->gtk_window != nullptr) gtk_window_close(GTK_WINDOW(record->gtk_window));
    // Lets the close request reach the program before returning, so a test can check its effect at
    // once.
    run_pending();
}

std::vector<std::pair<int, int>> window_icon_sizes(HWND window) {
    std::vector<std::pair<int, int>> sizes;
    w32::Window* record = w32::find_window(window);
    if (record == nullptr || record->gtk_window == nullptr) return sizes;
    GList* icons = gtk_window_get_icon_list(GTK_WINDOW(record->gtk_window));
    for (GList* item = icons; item != nullptr; item = item->next) {
        auto* pixbuf = static_cast<GdkPixbuf*>(item->data);
        sizes.emplace_back(gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf));
    }
    // The list is the caller's to free, but the pixbufs in it are not.
    g_list_free(icons);
    // Pairs compare by width, then height: 48x48, 32x32, 16x16.
    std::sort(sizes.begin(), sizes.end(), std::greater<>());
    return sizes;
}

std::pair<int, int> icon_size(HICON icon) {
    GdkPixbuf* pixbuf = w32::icon_pixbuf(icon);
    if (pixbuf == nullptr) return {0, 0};
    return {gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf)};
}

unsigned icon_pixel(HICON icon, int x, int y) {
    GdkPixbuf* pixbuf = w32::icon_pixbuf(icon);
    if (pixbuf == nullptr || x < 0 || y < 0 || x >= gdk_pixbuf_get_width(pixbuf) ||
        y >= gdk_pixbuf_get_height(pixbuf)) {
        // Outside the icon, or without one, the result is 0, the same as a fully transparent black
        // pixel.
        return 0;
    }
    int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const guchar* p = gdk_pixbuf_read_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf) + x * channels;
    // An icon without an alpha channel counts as opaque: red 0x12, green 0x34, blue 0x56 gives
    // 0xFF123456.
    unsigned alpha = gdk_pixbuf_get_has_alpha(pixbuf) ? p[3] : 255u;
    return (alpha << 24) | (static_cast<unsigned>(p[0]) << 16) | (static_cast<unsigned>(p[1]) << 8) | p[2];
}

bool drop_uri_list(HWND window, const char* uri_list) {
    return uri_list != nullptr && w32::post_dropped_uri_list(window, uri_list);
}

}  // namespace win32gtk_test
