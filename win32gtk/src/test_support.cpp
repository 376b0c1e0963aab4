// The parts of win32gtk_test.h that read the layer's own records.
#include <algorithm>
#include <cstring>

#include "layer.h"
#include "test_state.h"

namespace w32 {

// Built on the first call and returned by reference, so every caller changes the same object. It
// lasts for the whole process; the clearing functions below each reset just one part of it.
TestState& test_state() {
    static TestState state;
    return state;
}

}  // namespace w32

namespace win32gtk_test {
namespace {

// The third number is what is still alive: 5 created and 3 deleted gives 2.
GdiCounts counts(const w32::ObjectCounts& counted) {
    return {counted.created, counted.deleted, counted.created - counted.deleted};
}

// Cairo keeps a pixel as a native-endian 32-bit word with red above green above blue, while
// COLORREF has red lowest: 0x00112233 comes back as 0x00332211. The caller must have checked x and
// y.
COLORREF pixel_of(const unsigned char* data, int stride, int x, int y) {
    std::uint32_t value = 0;
    std::memcpy(&value, data + static_cast<std::ptrdiff_t>(y) * stride + 4 * x, 4);
    return RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

// A control's handle leads to its top-level window, so the picture and its coordinates are that
// window's. The caller owns the returned pixbuf and must unref it.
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
    // Dispatching GTK events can post messages and delivering messages can raise events, so rounds
    // repeat until one does neither. The cap ends the loop for a program that keeps posting.
    for (int round = 0; round < 10000; ++round) {
        bool worked = false;
        while (g_main_context_pending(nullptr)) {
            g_main_context_iteration(nullptr, FALSE);
            worked = true;
        }
        if (w32::deliver_pending_messages()) worked = true;
        if (!worked) break;
    }
    // Comes after the loop, so the callbacks dispatched there have already returned when the
    // windows are freed.
    w32::free_retired_windows();
}

void run_for(int milliseconds) {
    gint64 end = g_get_monotonic_time() + static_cast<gint64>(milliseconds) * 1000;
    // The body runs at least once, even for 0 milliseconds. Times are in microseconds, so 50
    // becomes 50000.
    do {
        run_pending();
        g_usleep(2000);
    } while (g_get_monotonic_time() < end);
    run_pending();
}

// The timeout is checked only between rounds, so one slow round can overrun it.
bool run_until(const std::function<bool()>& done, int timeout_ms) {
    gint64 end = g_get_monotonic_time() + static_cast<gint64>(timeout_ms) * 1000;
    run_pending();
    while (!done() && g_get_monotonic_time() < end) {
        g_usleep(2000);
        run_pending();
    }
    // Asked again, so a condition met by the last round counts even when time has run out.
    return done();
}

bool quit_posted(int* exit_code) {
    // Written whether or not a quit was posted; the return value tells if the code means anything.
    if (exit_code != nullptr) *exit_code = w32::test_state().quit_code;
    return w32::test_state().quit_posted;
}

// Only the flag is reset; quit_code keeps its last value.
void clear_quit() { w32::test_state().quit_posted = false; }

void answer_message_boxes(int answer) {
    w32::test_state().answer_message_boxes = true;
    w32::test_state().message_box_answer = answer;
}

void stop_answering_message_boxes() { w32::test_state().answer_message_boxes = false; }

// This is the live list, not a copy: clearing it also empties what a caller still holds by
// reference.
const std::vector<MessageBoxRecord>& message_boxes() { return w32::test_state().message_boxes; }

void clear_message_boxes() { w32::test_state().message_boxes.clear(); }

// Replaces the steps of an earlier plan. The flag is separate from the list, so an empty plan
// still counts as one.
void plan_folder_chooser(std::vector<FolderStep> steps) {
    w32::test_state().folder_chooser_planned = true;
    w32::test_state().folder_steps = std::move(steps);
}

const FolderChooserRecord& last_folder_chooser() { return w32::test_state().folder_chooser; }

const std::vector<PaintRecord>& paints() { return w32::test_state().paints; }

void clear_paints() { w32::test_state().paints.clear(); }

long drawing_calls() { return w32::test_state().drawing_calls; }

GdiCounts pens() { return counts(w32::test_state().pens); }
GdiCounts brushes() { return counts(w32::test_state().brushes); }
GdiCounts fonts() { return counts(w32::test_state().fonts); }
GdiCounts device_contexts() { return counts(w32::test_state().device_contexts); }

bool save_backing_png(HWND window, const char* png_path) {
    w32::Window* record = w32::find_window(window);
    if (record == nullptr || record->backing == nullptr) return false;
    cairo_surface_flush(record->backing);
    return cairo_surface_write_to_png(record->backing, png_path) == CAIRO_STATUS_SUCCESS;
}

// 0xFFFFFFFF stands for no pixel. RGB leaves the top byte zero, so even white, 0x00FFFFFF, differs
// from it.
COLORREF backing_pixel(HWND window, int x, int y) {
    w32::Window* record = w32::find_window(window);
    if (record == nullptr || record->backing == nullptr) return 0xFFFFFFFF;
    // Pending drawing must reach the image's memory before its bytes are read directly.
    cairo_surface_flush(record->backing);
    if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(record->backing) ||
        y >= cairo_image_surface_get_height(record->backing)) {
        return 0xFFFFFFFF;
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
    if (image == nullptr) return 0xFFFFFFFF;
    COLORREF colour = 0xFFFFFFFF;
    if (x >= 0 && y >= 0 && x < gdk_pixbuf_get_width(image) && y < gdk_pixbuf_get_height(image)) {
        // Rows may be padded, so the row step is the rowstride, not width times channels: with
        // rowstride 32 and 3 channels, pixel (2, 1) starts at byte 38.
        const guchar* p = gdk_pixbuf_read_pixels(image) + y * gdk_pixbuf_get_rowstride(image) +
                          x * gdk_pixbuf_get_n_channels(image);
        colour = RGB(p[0], p[1], p[2]);
    }
    g_object_unref(image);
    return colour;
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
    // Frees only the list's own cells; the window keeps its pixbufs.
    g_list_free(icons);
    // Largest first, by width and then height, so the result doesn't depend on the order the icons
    // were set in. Duplicates stay.
    std::sort(sizes.begin(), sizes.end(), std::greater<>());
    return sizes;
}

std::pair<int, int> icon_size(HICON icon) {
    GdkPixbuf* pixbuf = w32::icon_pixbuf(icon);
    if (pixbuf == nullptr) return {0, 0};
    return {gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf)};
}

// The result is alpha, red, green, blue from the top byte down, unlike COLORREF: opaque red is
// 0xFFFF0000. The 0 for a missing icon or outside point equals a fully transparent black pixel.
unsigned icon_pixel(HICON icon, int x, int y) {
    GdkPixbuf* pixbuf = w32::icon_pixbuf(icon);
    if (pixbuf == nullptr || x < 0 || y < 0 || x >= gdk_pixbuf_get_width(pixbuf) ||
        y >= gdk_pixbuf_get_height(pixbuf)) {
        return 0;
    }
    int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const guchar* p = gdk_pixbuf_read_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf) + x * channels;
    // Without alpha a pixel has no fourth byte of its own, so it counts as opaque.
    unsigned alpha = gdk_pixbuf_get_has_alpha(pixbuf) ? p[3] : 255u;
    return (alpha << 24) | (static_cast<unsigned>(p[0]) << 16) | (static_cast<unsigned>(p[1]) << 8) | p[2];
}

}  // namespace win32gtk_test
