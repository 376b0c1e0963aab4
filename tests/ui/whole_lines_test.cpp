// A big field shows whole lines from its top at every scroll position, as
// the Windows edit control does: after typing takes the caret down, after
// the arrows, the trough and a dragged thumb. Where the lines stand is read
// from the screen: the rows where each line's ink ends.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <set>
#include <string>

#include "tests/ui/main_window_fixture.h"

namespace {

using ui_test::main_window_test;

constexpr int kBar = 17;
constexpr int kLineStart = 60;
constexpr unsigned kHome = 0xff50, kEnd = 0xff57, kControl = 0xffe3;

struct Lines {
    std::set<int> ends;   // rows of the text area where a whole line's ink ends
    int widest_last = 0;  // how far the lowest line's ink reaches
};

bool inked(const guchar* p) { return p[0] < 128 && p[1] < 128 && p[2] < 128; }

Lines lines_shown(HWND field) {
    Lines lines;
    const std::string png = ::testing::TempDir() + "whole_lines.png";
    if (!win32gtk_test::save_screen_png(field, png.c_str())) return lines;
    GdkPixbuf* image = gdk_pixbuf_new_from_file(png.c_str(), nullptr);
    std::remove(png.c_str());
    if (image == nullptr) return lines;
    // The picture is the whole window's.
    const RECT place = ui_test::window_relative(field);
    const int width = place.right - place.left - kBar;
    const int height = place.bottom - place.top - kBar;
    const int channels = gdk_pixbuf_get_n_channels(image);
    const int stride = gdk_pixbuf_get_rowstride(image);
    const guchar* pixels = gdk_pixbuf_read_pixels(image) + place.top * stride + place.left * channels;
    // The lines' starts, "line 1" to "line 30", well left of the caret at the long line's end.
    auto ink_to = [&](int row, int up_to) {
        int reach = -1;
        for (int x = 0; x < up_to; ++x) {
            if (inked(pixels + row * stride + x * channels)) reach = x;
        }
        return reach;
    };
    for (int row = 0; row < height; ++row) {
        // A line cut by the bottom edge does not count.
        if (ink_to(row, kLineStart) >= 0 && row + 1 < height && ink_to(row + 1, kLineStart) < 0) {
            lines.ends.insert(row);
            lines.widest_last = ink_to(row, width);
        }
    }
    g_object_unref(image);
    return lines;
}

// Thirty short lines and a long last one, so the last line is told apart.
std::string thirty_lines() {
    std::string text;
    for (int i = 1; i < 30; ++i) text += "line " + std::to_string(i) + "\r\n";
    // No descenders, so every line's ink ends on its baseline.
    return text + "line 30 the last and much the widest of all the lines in the field";
}

TEST_F(main_window_test, a_big_field_shows_whole_lines_from_its_top_at_every_scroll_position) {
    const HWND field = window_state.SearchEdit;
    ui_test::set_text(field, thirty_lines());
    win32gtk_test::run_for(200);
    const Lines at_top = lines_shown(field);
    ASSERT_GE(at_top.ends.size(), 10u) << "the field shows its first lines";

    win32gtk_test::click(field, 40, 5);
    win32gtk_test::press_key(kEnd, kControl);
    win32gtk_test::run_for(200);
    const Lines at_caret = lines_shown(field);
    EXPECT_EQ(at_caret.ends, at_top.ends) << "the caret's scroll puts a whole line at the top";
    EXPECT_GT(at_caret.widest_last, 200) << "the caret's line is the lowest whole line";

    win32gtk_test::press_key(kHome, kControl);
    win32gtk_test::run_for(200);
    RECT client{};
    ::GetClientRect(field, &client);
    const int bar_x = client.right - kBar / 2;
    const int down_arrow_y = client.bottom - kBar - kBar / 2 + 1;
    const struct {
        int y;
        const char* what;
    } presses[] = {{down_arrow_y, "the down arrow"}, {down_arrow_y, "the down arrow again"}, {down_arrow_y - 30, "the trough"}};
    for (const auto& press : presses) {
        win32gtk_test::click(field, bar_x, press.y);
        win32gtk_test::run_for(150);
        EXPECT_EQ(lines_shown(field).ends, at_top.ends) << press.what;
    }
    // The thumb, dragged from the top of the trough towards its middle.
    win32gtk_test::mouse_down(field, bar_x, kBar + 4);
    win32gtk_test::mouse_move(field, bar_x, client.bottom / 2 - 7);
    win32gtk_test::mouse_up();
    win32gtk_test::run_for(150);
    EXPECT_EQ(lines_shown(field).ends, at_top.ends) << "a dragged thumb";
}

}  // namespace
