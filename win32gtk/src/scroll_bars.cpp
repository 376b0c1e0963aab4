// The scroll bars of a multi-line edit, drawn by the layer pixel for pixel
// as the Windows build shows them under Wine (its default theme draws the
// edit's bars): 17 pixels across, an arrow button at each end, a trough in
// the face colour and no thumb while there is nothing to scroll. GTK's own
// bars would follow the desktop's theme and size.
//
// The text view sits in a scrolled window without bars of its own; two
// drawing areas beside it, one down the right and one along the bottom, each
// draw all of the bars in the control's coordinates and show their part.
#include <algorithm>
#include <array>
#include <cmath>

#include "layer.h"

namespace w32 {
namespace {

constexpr int kButton = kScrollBarSize;  // the arrow buttons are square
constexpr int kMinThumb = 8;             // as short as Wine's thumb gets
constexpr int kArtEdge = 3;              // the buttons' rounded frame
constexpr COLORREF kTrough = kColourFace;
constexpr COLORREF kFrameGrey = RGB(174, 174, 174);  // the measured frame's edge
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kHotBlue = RGB(48, 150, 250);
constexpr COLORREF kPressedBlue = RGB(41, 121, 255);
// Windows repeats a held arrow or trough after a pause, then steadily.
constexpr guint kFirstRepeatMs = 250;
constexpr guint kRepeatMs = 50;

// One grey level per pixel, two hexadecimal digits each, as measured from
// Wine's screenshots: the buttons' frame, whose corners are drawn over the
// trough, and each arrow in a square of the inside.
template <std::size_t Size>
using Art = std::array<const char*, Size>;
constexpr int kGlyph = 9;
constexpr int kGlyphAt = 4;  // the square's first row and column

constexpr Art<kButton> kFrame = {{
    "F5C3B0AEAEAEAEAEAEAEAEAEAEAEB0C4F5",
    "C3D9FDFFFFFFFFFFFFFFFFFFFFFFFDD8C4",
    "B0FDFFFFFFFFFFFFFFFFFFFFFFFFFFFDB0",
    "AEFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFAE",
    "AEFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFAE",
    "AEFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFAE",
    "AEFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFAE",
    "AEFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFAE",
    "AEFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFAE",
    "AEFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFAE",
    "AEFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFAE",
    "AEFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFAE",
    "AEFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFAE",
    "AEFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFAE",
    "B0FDFFFFFFFFFFFFFFFFFFFFFFFFFFFDB0",
    "C4D8FDFFFFFFFFFFFFFFFFFFFFFFFDD8C4",
    "F5C4B0AEAEAEAEAEAEAEAEAEAEAEB0C4F5",
}};
constexpr Art<kGlyph> kUpArrow = {{
    "FFFFFFFFFFFFFFFFFF",
    "FFFFFFFFFFFFFFFFFF",
    "FFFFFFFE8AFFFFFFFF",
    "FFFFF95D4461FAFFFF",
    "FFEE47A5FFA049F0FF",
    "E440C0FFFFFFBC3CE2",
    "E7D8FFFFFFFFFFD3E2",
    "FFFFFFFFFFFFFFFFFF",
    "FFFFFFFFFFFFFFFFFF",
}};
constexpr Art<kGlyph> kDownArrow = {{
    "FFFFFFFFFFFFFFFFFF",
    "FFFFFFFFFFFFFFFFFF",
    "E3D3FFFFFFFFFFD8E7",
    "E53DB6FFFFFFC639DB",
    "FFF34D9AFFAC42EBFF",
    "FFFFFB674856F6FFFF",
    "FFFFFFFE87FEFFFFFF",
    "FFFFFFFFFFFFFFFFFF",
    "FFFFFFFFFFFFFFFFFF",
}};
constexpr Art<kGlyph> kLeftArrow = {{
    "FFFFFFFFFFE4E3FFFF",
    "FFFFFFFFF13DD2FFFF",
    "FFFFFFFA4CB9FFFFFF",
    "FFFFFF6997FFFFFFFF",
    "FFFF8A43FFFFFFFFFF",
    "FFFFFE5EA3FFFFFFFF",
    "FFFFFFF949BDFFFFFF",
    "FFFFFFFFEE3BD8FFFF",
    "FFFFFFFFFFDFE7FFFF",
}};
constexpr Art<kGlyph> kRightArrow = {{
    "FFFFE3E4FFFFFFFFFF",
    "FFFFD33DF1FFFFFFFF",
    "FFFFFFBF47F9FFFFFF",
    "FFFFFFFFA563FFFFFF",
    "FFFFFFFFFF438AFFFF",
    "FFFFFFFFA959FEFFFF",
    "FFFFFFC245F8FFFFFF",
    "FFFFD83BEEFFFFFFFF",
    "FFFFE7E0FFFFFFFFFF",
}};

enum class Arrow { Up, Down, Left, Right };

struct PixelLevel {
    int column, row, level;
};
// Wine's right arrow button differs from the others' frame in three corner pixels.
constexpr PixelLevel kRightArrowCorners[] = {{15, 0, 0xC3}, {15, 15, 0xD7}, {16, 16, 0xF6}};

enum class Part { None, BackArrow, BackPage, Thumb, ForwardPage, ForwardArrow };
// The measured art is the look at rest. Under the pointer, pressed or
// dragged, Wine's theme recolours it: its frame, the inside and the arrow.
struct Look {
    bool measured;
    COLORREF frame;
    COLORREF inside;
    COLORREF arrow;
};
constexpr Look kAtRest{true, 0, 0, 0};
constexpr Look kHot{false, kHotBlue, kWhite, kHotBlue};
constexpr Look kPressedArrow{false, kPressedBlue, kPressedBlue, kWhite};
constexpr Look kDraggedThumb{false, kPressedBlue, kWhite, kWhite};

struct Bar {
    bool vertical = false;
    int x = 0;  // in the control's coordinates
    int y = 0;
    int length = 0;
    GtkAdjustment* adjustment = nullptr;
    GtkWidget* lines = nullptr;  // the text view it scrolls by whole lines
};

struct ThumbSpan {
    bool shown = false;
    int start = 0;  // along the bar
    int length = 0;
};

struct ScrollBars {
    GtkWidget* container = nullptr;
    GtkWidget* view = nullptr;
    int width = 0;
    int height = 0;
    bool horizontal = false;
    bool vertical = false;
    GtkAdjustment* hadjustment = nullptr;
    GtkAdjustment* vadjustment = nullptr;
    // What the left button is holding down.
    Part pressed = Part::None;
    bool pressed_vertical = false;
    bool pointer_on_part = false;
    int pointer = 0;             // along the pressed bar
    int drag_origin = 0;         // pointer and thumb start at the press
    int drag_thumb_start = 0;
    guint repeat = 0;
    // What the pointer is over while no button is down.
    Part hot = Part::None;
    bool hot_vertical = false;
};

struct BarArea {
    ScrollBars* bars;
    int x;  // the area's position in the control
    int y;
};

// With both bars, each runs one pixel into the corner box, as under Wine.
Bar vertical_bar(const ScrollBars& bars) {
    int length = bars.height - (bars.horizontal ? kScrollBarSize - 1 : 0);
    return {true, bars.width - kScrollBarSize, 0, length, bars.vadjustment, bars.view};
}

Bar horizontal_bar(const ScrollBars& bars) {
    int length = bars.width - (bars.vertical ? kScrollBarSize - 1 : 0);
    return {false, 0, bars.height - kScrollBarSize, length, bars.hadjustment, nullptr};
}

int button_length(const Bar& bar) { return std::min(kButton, bar.length / 2); }

// Where the bar stands: in lines for a view that scrolls by lines, as the
// Windows edit control sets its bar, else in the adjustment's pixels.
struct BarRange {
    double lower, upper, page, value;
};

BarRange range_of(const Bar& bar) {
    LineSpan span{};
    if (bar.lines != nullptr && line_span(bar.lines, span)) return {0, double(span.lines), double(span.fit), double(span.first)};
    return {gtk_adjustment_get_lower(bar.adjustment), gtk_adjustment_get_upper(bar.adjustment),
            gtk_adjustment_get_page_size(bar.adjustment), gtk_adjustment_get_value(bar.adjustment)};
}

ThumbSpan thumb_of(const Bar& bar) {
    BarRange at = range_of(bar);
    double lower = at.lower;
    double range = at.upper - lower;
    double page = at.page;
    int trough = bar.length - 2 * button_length(bar);
    if (range <= page || page <= 0 || trough < kMinThumb) return {};
    int length = std::max(kMinThumb, static_cast<int>(std::lround(trough * page / range)));
    length = std::min(length, trough);
    double fraction = (at.value - lower) / (range - page);
    int start = button_length(bar) + static_cast<int>(std::lround((trough - length) * fraction));
    return {true, start, length};
}

Part part_at(const Bar& bar, int along) {
    if (along < 0 || along >= bar.length) return Part::None;
    if (along < button_length(bar)) return Part::BackArrow;
    if (along >= bar.length - button_length(bar)) return Part::ForwardArrow;
    ThumbSpan thumb = thumb_of(bar);
    if (!thumb.shown) return Part::None;
    if (along < thumb.start) return Part::BackPage;
    if (along < thumb.start + thumb.length) return Part::Thumb;
    return Part::ForwardPage;
}

// ---- Drawing ----

int hex_digit(char digit) { return digit <= '9' ? digit - '0' : digit - 'A' + 10; }

int hex_level(const char* row, int column) { return 16 * hex_digit(row[2 * column]) + hex_digit(row[2 * column + 1]); }

int frame_level(int column, int row) { return hex_level(kFrame[static_cast<std::size_t>(row)], column); }

const Art<kGlyph>& glyph_of(Arrow arrow) {
    switch (arrow) {
    case Arrow::Up: return kUpArrow;
    case Arrow::Down: return kDownArrow;
    case Arrow::Left: return kLeftArrow;
    default: return kRightArrow;
    }
}

int arrow_level(Arrow arrow, int column, int row) {
    int glyph_column = column - kGlyphAt;
    int glyph_row = row - kGlyphAt;
    if (glyph_column >= 0 && glyph_column < kGlyph && glyph_row >= 0 && glyph_row < kGlyph) {
        return hex_level(glyph_of(arrow)[static_cast<std::size_t>(glyph_row)], glyph_column);
    }
    if (arrow == Arrow::Right) {
        for (const PixelLevel& corner : kRightArrowCorners) {
            if (corner.column == column && corner.row == row) return corner.level;
        }
    }
    return frame_level(column, row);
}

COLORREF grey(int level) { return static_cast<COLORREF>(level) * 0x010101u; }

COLORREF mix(COLORREF from, COLORREF to, double amount) {
    amount = std::clamp(amount, 0.0, 1.0);
    auto channel = [&](int a, int b) { return static_cast<COLORREF>(std::lround(a + (b - a) * amount)); };
    return channel(GetRValue(from), GetRValue(to)) | channel(GetGValue(from), GetGValue(to)) << 8 |
           channel(GetBValue(from), GetBValue(to)) << 16;
}

// How far a pixel of the art is from its nearest edge.
int from_edge(int index) { return std::min(index, kButton - 1 - index); }

// The frame's outermost line blends its edge grey with the trough outside,
// the rest of the frame with the white inside; the arrow's greys blend black
// with the white.
COLORREF art_colour(int level, int column, int row, const Look& look) {
    if (look.measured) return grey(level);
    const int trough = GetRValue(kTrough);
    const int edge = GetRValue(kFrameGrey);
    int across = std::min(from_edge(column), from_edge(row));
    if (across == 0) return mix(kTrough, look.frame, double(trough - level) / (trough - edge));
    if (across < kArtEdge) return mix(look.inside, look.frame, double(255 - level) / (255 - edge));
    return mix(look.inside, look.arrow, (255 - level) / 255.0);
}

// Paints a run of art columns per row in one rectangle where the colour holds.
void draw_arrow(cairo_t* cr, Arrow arrow, int x, int y, const Look& look) {
    auto colour_at = [&](int column, int row) { return art_colour(arrow_level(arrow, column, row), column, row, look); };
    for (int row = 0; row < kButton; ++row) {
        int column = 0;
        while (column < kButton) {
            COLORREF colour = colour_at(column, row);
            int end = column + 1;
            while (end < kButton && colour_at(end, row) == colour) ++end;
            fill_area(cr, colour, x + column, y + row, end - column, 1);
            column = end;
        }
    }
}

// An index along a stretched frame of `length` pixels into the art's 17.
int frame_index(int along, int length) {
    if (along < kArtEdge) return along;
    if (along >= length - kArtEdge) return kButton - (length - along);
    return kArtEdge;
}

void draw_thumb(cairo_t* cr, const Bar& bar, const ThumbSpan& thumb, const Look& look) {
    auto colour_at = [&](int along, int across) {
        int index = frame_index(along, thumb.length);
        int column = bar.vertical ? across : index;
        int row = bar.vertical ? index : across;
        return art_colour(frame_level(column, row), column, row, look);
    };
    auto put = [&](int along, int across, int run, COLORREF colour) {
        if (bar.vertical) {
            fill_area(cr, colour, bar.x + across, bar.y + thumb.start + along, 1, run);
        } else {
            fill_area(cr, colour, bar.x + thumb.start + along, bar.y + across, run, 1);
        }
    };
    for (int across = 0; across < kScrollBarSize; ++across) {
        for (int along = 0; along < kArtEdge; ++along) {
            put(along, across, 1, colour_at(along, across));
            put(thumb.length - 1 - along, across, 1, colour_at(thumb.length - 1 - along, across));
        }
        put(kArtEdge, across, thumb.length - 2 * kArtEdge, colour_at(kArtEdge, across));
    }
}

const Look& look_of(const ScrollBars& bars, const Bar& bar, Part part) {
    if (bars.pressed != Part::None) {
        if (bars.pressed != part || bars.pressed_vertical != bar.vertical) return kAtRest;
        if (part == Part::Thumb) return kDraggedThumb;
        return bars.pointer_on_part ? kPressedArrow : kAtRest;
    }
    return bars.hot == part && bars.hot_vertical == bar.vertical ? kHot : kAtRest;
}

void draw_bar(cairo_t* cr, const ScrollBars& bars, const Bar& bar) {
    int across = kScrollBarSize;
    fill_area(cr, kTrough, bar.x, bar.y, bar.vertical ? across : bar.length, bar.vertical ? bar.length : across);
    int end = bar.length - kButton;
    if (bar.vertical) {
        draw_arrow(cr, Arrow::Up, bar.x, bar.y, look_of(bars, bar, Part::BackArrow));
        draw_arrow(cr, Arrow::Down, bar.x, bar.y + end, look_of(bars, bar, Part::ForwardArrow));
    } else {
        draw_arrow(cr, Arrow::Left, bar.x, bar.y, look_of(bars, bar, Part::BackArrow));
        draw_arrow(cr, Arrow::Right, bar.x + end, bar.y, look_of(bars, bar, Part::ForwardArrow));
    }
    ThumbSpan thumb = thumb_of(bar);
    if (!thumb.shown) return;
    draw_thumb(cr, bar, thumb, look_of(bars, bar, Part::Thumb));
}

gboolean on_area_draw(GtkWidget*, cairo_t* cr, gpointer data) {
    const BarArea& area = *static_cast<BarArea*>(data);
    const ScrollBars& bars = *area.bars;
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_translate(cr, -area.x, -area.y);
    if (bars.vertical) draw_bar(cr, bars, vertical_bar(bars));
    if (bars.horizontal) draw_bar(cr, bars, horizontal_bar(bars));
    if (bars.vertical && bars.horizontal) {
        int corner = kScrollBarSize - 1;
        fill_area(cr, kTrough, bars.width - corner, bars.height - corner, corner, corner);
    }
    return TRUE;
}

// ---- Scrolling ----

int line_height(const ScrollBars& bars) {
    GtkTextIter start;
    gtk_text_buffer_get_start_iter(gtk_text_view_get_buffer(GTK_TEXT_VIEW(bars.view)), &start);
    int y = 0;
    int height = 0;
    gtk_text_view_get_line_yrange(GTK_TEXT_VIEW(bars.view), &start, &y, &height);
    return std::max(height, 1);
}

int character_width(const ScrollBars& bars) {
    PangoContext* context = gtk_widget_get_pango_context(bars.view);
    PangoFontMetrics* metrics = pango_context_get_metrics(context, nullptr, nullptr);
    int width = pango_font_metrics_get_approximate_char_width(metrics) / PANGO_SCALE;
    pango_font_metrics_unref(metrics);
    return std::max(width, 1);
}

// An arrow moves one line down or one character across; the trough a page.
double step_of(const ScrollBars& bars, const Bar& bar, Part part) {
    double page = gtk_adjustment_get_page_size(bar.adjustment);
    double line = bar.vertical ? line_height(bars) : character_width(bars);
    switch (part) {
    case Part::BackArrow: return -line;
    case Part::ForwardArrow: return line;
    case Part::BackPage: return -page;
    case Part::ForwardPage: return page;
    default: return 0;
    }
}

void scroll_by(GtkAdjustment* adjustment, double amount) {
    double highest = gtk_adjustment_get_upper(adjustment) - gtk_adjustment_get_page_size(adjustment);
    double value = std::clamp(gtk_adjustment_get_value(adjustment) + amount, gtk_adjustment_get_lower(adjustment),
                              std::max(highest, gtk_adjustment_get_lower(adjustment)));
    gtk_adjustment_set_value(adjustment, value);
}

// An arrow moves one line, the trough the lines that fit.
int line_steps(Part part, const LineSpan& span) {
    switch (part) {
    case Part::BackArrow: return -1;
    case Part::ForwardArrow: return 1;
    case Part::BackPage: return -span.fit;
    case Part::ForwardPage: return span.fit;
    default: return 0;
    }
}

Bar pressed_bar(const ScrollBars& bars) { return bars.pressed_vertical ? vertical_bar(bars) : horizontal_bar(bars); }

// Steps once if the pointer is still on the pressed arrow or page; a page
// stops once the thumb has come under the pointer.
void step_pressed(ScrollBars& bars) {
    Bar bar = pressed_bar(bars);
    bars.pointer_on_part = part_at(bar, bars.pointer) == bars.pressed;
    if (!bars.pointer_on_part) return;
    LineSpan span{};
    if (bar.lines != nullptr && line_span(bar.lines, span)) {
        scroll_lines(bar.lines, line_steps(bars.pressed, span));
    } else {
        scroll_by(bar.adjustment, step_of(bars, bar, bars.pressed));
    }
}

gboolean on_repeat(gpointer data) {
    step_pressed(*static_cast<ScrollBars*>(data));
    return G_SOURCE_CONTINUE;
}

gboolean on_first_repeat(gpointer data) {
    ScrollBars& bars = *static_cast<ScrollBars*>(data);
    step_pressed(bars);
    bars.repeat = g_timeout_add(kRepeatMs, on_repeat, data);
    return G_SOURCE_REMOVE;
}

void stop_repeat(ScrollBars& bars) {
    if (bars.repeat != 0) g_source_remove(bars.repeat);
    bars.repeat = 0;
}

void redraw_bars(const ScrollBars& bars) { gtk_widget_queue_draw(bars.container); }

void drag_thumb(ScrollBars& bars) {
    Bar bar = pressed_bar(bars);
    ThumbSpan thumb = thumb_of(bar);
    int travel = bar.length - 2 * button_length(bar) - thumb.length;
    if (!thumb.shown || travel <= 0) return;
    int start = bars.drag_thumb_start + bars.pointer - bars.drag_origin;
    double fraction = std::clamp(double(start - button_length(bar)) / travel, 0.0, 1.0);
    LineSpan span{};
    if (bar.lines != nullptr && line_span(bar.lines, span)) {
        scroll_to_line(bar.lines, static_cast<int>(std::lround(fraction * std::max(0, span.lines - span.fit))));
        return;
    }
    double lower = gtk_adjustment_get_lower(bar.adjustment);
    double room = gtk_adjustment_get_upper(bar.adjustment) - gtk_adjustment_get_page_size(bar.adjustment) - lower;
    gtk_adjustment_set_value(bar.adjustment, lower + fraction * room);
}

// Which bar a point of the control is on: the vertical one takes the pixel
// where the two meet.
bool bar_at(const ScrollBars& bars, int x, int y, Bar& bar) {
    if (bars.vertical) {
        bar = vertical_bar(bars);
        if (x >= bar.x && y >= bar.y && y < bar.y + bar.length) return true;
    }
    if (bars.horizontal) {
        bar = horizontal_bar(bars);
        if (y >= bar.y && x >= bar.x && x < bar.x + bar.length) return true;
    }
    return false;
}

int along_of(const Bar& bar, double x, double y) {
    return bar.vertical ? static_cast<int>(std::floor(y)) - bar.y : static_cast<int>(std::floor(x)) - bar.x;
}

// The bar and its part under a point of an area; Part::None when neither.
Part part_under(const BarArea& area, double x, double y, Bar& bar) {
    int control_x = static_cast<int>(std::floor(x)) + area.x;
    int control_y = static_cast<int>(std::floor(y)) + area.y;
    if (!bar_at(*area.bars, control_x, control_y, bar)) return Part::None;
    return part_at(bar, along_of(bar, control_x, control_y));
}

void set_hot(ScrollBars& bars, Part part, bool vertical) {
    if (bars.hot == part && bars.hot_vertical == vertical) return;
    bars.hot = part;
    bars.hot_vertical = vertical;
    redraw_bars(bars);
}

void track_hot(const BarArea& area, double x, double y) {
    Bar bar;
    Part part = part_under(area, x, y, bar);
    set_hot(*area.bars, part, bar.vertical);
}

gboolean on_area_press(GtkWidget*, GdkEventButton* event, gpointer data) {
    BarArea& area = *static_cast<BarArea*>(data);
    ScrollBars& bars = *area.bars;
    if (event->button != 1 || event->type != GDK_BUTTON_PRESS) return TRUE;
    Bar bar;
    Part part = part_under(area, event->x, event->y, bar);
    if (part == Part::None) return TRUE;
    int along = along_of(bar, std::floor(event->x) + area.x, std::floor(event->y) + area.y);
    bars.pressed = part;
    bars.pressed_vertical = bar.vertical;
    bars.pointer = along;
    if (part == Part::Thumb) {
        bars.drag_origin = along;
        bars.drag_thumb_start = thumb_of(bar).start;
    } else {
        step_pressed(bars);
        bars.repeat = g_timeout_add(kFirstRepeatMs, on_first_repeat, &bars);
    }
    redraw_bars(bars);
    return TRUE;
}

gboolean on_area_motion(GtkWidget*, GdkEventMotion* event, gpointer data) {
    BarArea& area = *static_cast<BarArea*>(data);
    ScrollBars& bars = *area.bars;
    if (bars.pressed == Part::None) {
        track_hot(area, event->x, event->y);
        return TRUE;
    }
    Bar bar = pressed_bar(bars);
    bars.pointer = along_of(bar, event->x + area.x, event->y + area.y);
    if (bars.pressed == Part::Thumb) {
        drag_thumb(bars);
    } else {
        bool on_part = part_at(bar, bars.pointer) == bars.pressed;
        if (on_part != bars.pointer_on_part) redraw_bars(bars);
        bars.pointer_on_part = on_part;
    }
    return TRUE;
}

gboolean on_area_release(GtkWidget*, GdkEventButton* event, gpointer data) {
    BarArea& area = *static_cast<BarArea*>(data);
    ScrollBars& bars = *area.bars;
    if (event->button != 1) return TRUE;
    stop_repeat(bars);
    bars.pressed = Part::None;
    bars.pointer_on_part = false;
    redraw_bars(bars);
    track_hot(area, event->x, event->y);
    return TRUE;
}

gboolean on_area_crossing(GtkWidget*, GdkEventCrossing* event, gpointer data) {
    const BarArea& area = *static_cast<BarArea*>(data);
    if (event->type == GDK_ENTER_NOTIFY) {
        track_hot(area, event->x, event->y);
    } else {
        set_hot(*area.bars, Part::None, false);
    }
    return TRUE;
}

gboolean on_area_scroll(GtkWidget*, GdkEventScroll* event, gpointer data) {
    ScrollBars& bars = *static_cast<BarArea*>(data)->bars;
    double dx = 0;
    double dy = 0;
    if (event->direction == GDK_SCROLL_SMOOTH) {
        gdk_event_get_scroll_deltas(reinterpret_cast<GdkEvent*>(event), &dx, &dy);
    } else {
        dy = event->direction == GDK_SCROLL_UP ? -1 : event->direction == GDK_SCROLL_DOWN ? 1 : 0;
        dx = event->direction == GDK_SCROLL_LEFT ? -1 : event->direction == GDK_SCROLL_RIGHT ? 1 : 0;
    }
    if (bars.vertical && dy != 0) scroll_lines(bars.view, static_cast<int>(std::lround(dy * kWheelLines)));
    if (bars.horizontal && dx != 0) scroll_by(bars.hadjustment, dx * kWheelLines * character_width(bars));
    return TRUE;
}

void on_container_destroy(GtkWidget*, gpointer data) { stop_repeat(*static_cast<ScrollBars*>(data)); }

void add_area(GtkWidget* container, ScrollBars& bars, BarArea& area, int width, int height, bool vertical) {
    GtkWidget* widget = new_scroll_bar_area(vertical ? bars.vadjustment : bars.hadjustment, vertical);
    gtk_widget_set_size_request(widget, width, height);
    gtk_widget_add_events(widget, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                      GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK | GDK_SCROLL_MASK);
    g_signal_connect(widget, "draw", G_CALLBACK(on_area_draw), &area);
    g_signal_connect(widget, "button-press-event", G_CALLBACK(on_area_press), &area);
    g_signal_connect(widget, "motion-notify-event", G_CALLBACK(on_area_motion), &area);
    g_signal_connect(widget, "button-release-event", G_CALLBACK(on_area_release), &area);
    g_signal_connect(widget, "enter-notify-event", G_CALLBACK(on_area_crossing), &area);
    g_signal_connect(widget, "leave-notify-event", G_CALLBACK(on_area_crossing), &area);
    g_signal_connect(widget, "scroll-event", G_CALLBACK(on_area_scroll), &area);
    for (GtkAdjustment* adjustment : {bars.hadjustment, bars.vadjustment}) {
        g_signal_connect_object(adjustment, "changed", G_CALLBACK(gtk_widget_queue_draw), widget, G_CONNECT_SWAPPED);
        g_signal_connect_object(adjustment, "value-changed", G_CALLBACK(gtk_widget_queue_draw), widget,
                                G_CONNECT_SWAPPED);
    }
    gtk_fixed_put(GTK_FIXED(container), widget, area.x, area.y);
    gtk_widget_show(widget);
}

struct ScrollBarsWithAreas {
    ScrollBars bars;
    BarArea areas[2];
};

}  // namespace

GtkWidget* wrap_with_scroll_bars(GtkWidget* view, int width, int height, bool horizontal, bool vertical) {
    GtkWidget* scrolled = new_plain_scrolled_window();
    // The view scrolls and keeps its size whatever its text, with no bar of GTK's; without
    // a bar an edit still scrolls to its caret.
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_EXTERNAL, GTK_POLICY_EXTERNAL);
    gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(scrolled), FALSE);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), GTK_SHADOW_NONE);
    gtk_style_context_add_class(gtk_widget_get_style_context(scrolled), "win32gtk");
    gtk_container_add(GTK_CONTAINER(scrolled), view);
    gtk_widget_set_size_request(scrolled, width - (vertical ? kScrollBarSize : 0),
                                height - (horizontal ? kScrollBarSize : 0));

    GtkWidget* container = gtk_fixed_new();
    gtk_fixed_put(GTK_FIXED(container), scrolled, 0, 0);
    gtk_widget_show_all(scrolled);
    if (!horizontal && !vertical) return container;

    auto* owner = new ScrollBarsWithAreas{};
    ScrollBars& bars = owner->bars;
    bars.container = container;
    bars.view = view;
    bars.width = width;
    bars.height = height;
    bars.horizontal = horizontal;
    bars.vertical = vertical;
    bars.hadjustment = gtk_scrolled_window_get_hadjustment(GTK_SCROLLED_WINDOW(scrolled));
    bars.vadjustment = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scrolled));
    if (vertical) {
        owner->areas[0] = {&bars, width - kScrollBarSize, 0};
        add_area(container, bars, owner->areas[0], kScrollBarSize, height, true);
    }
    if (horizontal) {
        owner->areas[1] = {&bars, 0, height - kScrollBarSize};
        add_area(container, bars, owner->areas[1], width - (vertical ? kScrollBarSize : 0), kScrollBarSize, false);
    }
    g_signal_connect(container, "destroy", G_CALLBACK(on_container_destroy), &bars);
    g_object_set_data_full(G_OBJECT(container), "win32gtk-scroll-bars", owner,
                           [](gpointer data) { delete static_cast<ScrollBarsWithAreas*>(data); });
    return container;
}

}  // namespace w32
