// Font requests mapped to installed fonts, and text laid out with Pango.
#include <cmath>
#include <strings.h>

#include "layer.h"

namespace w32 {
namespace {

// The window's sans faces. Against the bitmap MS Sans Serif of a Windows
// system its widths are the closest of the sans fonts Debian ships
// (scripts/measure-text-widths.sh), and its line at 11 pixels is that
// font's 13-pixel cell.
constexpr const char* kSansFamily = "Liberation Sans";
// Ascent, descent and line gap of Liberation Sans per pixel of em.
constexpr double kCellPerEm = 1.15;
// Cell height of the default 8-point size at 96 dots per inch.
constexpr int kDefaultCell = 13;
// MS Sans Serif's baseline lies 11 pixels down its 13-pixel cell (measured
// under Wine); its other cells are taken in the same proportion.
constexpr double kBitmapAscentPerCell = 11.0 / 13.0;

struct FaceAlias {
    const char* face;
    const char* family;
    // Bitmap faces come in fixed sizes (cell heights, smallest first); the
    // font mapper picks the largest that fits, or the smallest.
    std::vector<int> cells;
};

const std::vector<FaceAlias>& face_aliases() {
    static const std::vector<FaceAlias> aliases = {
        {"MS Sans Serif", kSansFamily, {13, 16, 20, 24, 29, 37}},
        {"MS Serif", "Serif", {13, 16, 19, 21, 27, 35}},
        {"System", kSansFamily, {16}},
        {"Courier", "Monospace", {13, 16, 20}},
        {"Fixedsys", "Monospace", {15}},
        {"MS Shell Dlg", kSansFamily, {}},
        {"MS Shell Dlg 2", kSansFamily, {}},
        {"Microsoft Sans Serif", kSansFamily, {}},
        {"Tahoma", kSansFamily, {}},
        {"Arial", kSansFamily, {}},
        {"Verdana", kSansFamily, {}},
        {"Segoe UI", kSansFamily, {}},
        {"Times New Roman", "Serif", {}},
        {"Courier New", "Monospace", {}},
        {"Lucida Console", "Monospace", {}},
        {"Consolas", "Monospace", {}},
    };
    return aliases;
}

const FaceAlias* find_alias(LPCSTR face) {
    if (face == nullptr) return nullptr;
    for (const FaceAlias& alias : face_aliases()) {
        if (strcasecmp(alias.face, face) == 0) return &alias;
    }
    return nullptr;
}

std::string family_from_bits(DWORD pitch_and_family) {
    if ((pitch_and_family & 0xF0) == FF_ROMAN) return "Serif";
    if ((pitch_and_family & 0xF0) == FF_MODERN || (pitch_and_family & 0x03) == FIXED_PITCH) {
        return "Monospace";
    }
    return kSansFamily;
}

int snap_to_sizes(int cell, const std::vector<int>& cells) {
    if (cells.empty()) return cell;
    int chosen = cells.front();
    for (int size : cells) {
        if (size <= cell) chosen = size;
    }
    return chosen;
}

// Small text is crisper hinted fully and without antialiasing, and whole
// pixels of line height keep lines on the cell's pitch.
cairo_font_options_t* crisp_font_options() {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_FULL);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    return options;
}

}  // namespace

MappedFont system_mapped_font() {
    MappedFont font;
    font.family = kSansFamily;
    font.pixel_size = static_cast<int>(std::lround(16 / kCellPerEm));
    font.weight = FW_BOLD;
    return font;
}

MappedFont map_font_request(int height, int weight, bool italic, bool underline, bool strike_out,
                            DWORD pitch_and_family, LPCSTR face) {
    MappedFont font;
    const FaceAlias* alias = find_alias(face);
    if (alias != nullptr) {
        font.family = alias->family;
    } else if (face != nullptr && face[0] != '\0') {
        font.family = face;  // fontconfig substitutes when it is not installed
    } else {
        font.family = family_from_bits(pitch_and_family);
    }
    // Positive heights ask for the cell, negative ones for the em; zero for the default.
    int cell = height > 0 ? height : height < 0 ? static_cast<int>(std::lround(-height * kCellPerEm)) : kDefaultCell;
    if (alias != nullptr && !alias->cells.empty()) {
        cell = snap_to_sizes(cell, alias->cells);
        font.ascent = static_cast<int>(std::lround(cell * kBitmapAscentPerCell));
    }
    font.pixel_size = std::max(1, static_cast<int>(std::lround(cell / kCellPerEm)));
    font.weight = weight == FW_DONTCARE ? FW_NORMAL : weight;
    font.italic = italic;
    font.underline = underline;
    font.strike_out = strike_out;
    return font;
}

PangoFontDescription* font_description(const MappedFont& font) {
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, font.family.c_str());
    pango_font_description_set_absolute_size(description, font.pixel_size * PANGO_SCALE);
    pango_font_description_set_weight(description, static_cast<PangoWeight>(font.weight));
    pango_font_description_set_style(description, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return description;
}

std::string font_css(const MappedFont& font) {
    return "font-family: \"" + font.family + "\"; font-size: " + std::to_string(font.pixel_size) +
           "px; font-weight: " + std::to_string(font.weight) + "; font-style: " +
           (font.italic ? "italic" : "normal") + ";";
}

PangoLayout* text_layout(cairo_t* cr, const MappedFont& font, const std::string& utf8) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoContext* context = pango_layout_get_context(layout);
    cairo_font_options_t* options = crisp_font_options();
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_cairo_context_set_resolution(context, 96);
    pango_layout_context_changed(layout);
    PangoFontDescription* description = font_description(font);
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
    if (font.underline || font.strike_out) {
        PangoAttrList* attributes = pango_attr_list_new();
        if (font.underline) pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        if (font.strike_out) pango_attr_list_insert(attributes, pango_attr_strikethrough_new(TRUE));
        pango_layout_set_attributes(layout, attributes);
        pango_attr_list_unref(attributes);
    }
    pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
    return layout;
}

void use_crisp_text(GtkWidget* widget) {
    cairo_font_options_t* options = crisp_font_options();
    gtk_widget_set_font_options(widget, options);
    cairo_font_options_destroy(options);
}

int baseline_shift(PangoLayout* layout, const MappedFont& font) {
    if (font.ascent == 0) return 0;
    return std::max(0, font.ascent - pango_layout_get_baseline(layout) / PANGO_SCALE);
}

namespace {

// The logical width and the baseline shift of a text laid out off screen.
struct Measured {
    int width;
    int shift;
};

Measured measure_text(const MappedFont& font, const char* text) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = text_layout(cr, font, text);
    PangoRectangle logical{};
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    Measured measured{logical.width, baseline_shift(layout, font)};
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return measured;
}

}  // namespace

int baseline_shift(const MappedFont& font) { return font.ascent == 0 ? 0 : measure_text(font, "x").shift; }

// Windows averages the 52 Latin letters and rounds half up.
int average_char_width(const MappedFont& font) {
    int letters = measure_text(font, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz").width;
    return (letters / 26 + 1) / 2;
}

std::string displayable(const char* bytes, std::size_t length) {
    if (bytes == nullptr || length == 0) return {};
    gchar* valid = g_utf8_make_valid(bytes, static_cast<gssize>(length));
    std::string text = valid;
    g_free(valid);
    return text;
}

}  // namespace w32
