// Font requests mapped to installed fonts, and text laid out with Pango.
#include <cmath>
#include <strings.h>

#include "layer.h"

namespace w32 {
namespace {

// Line height (ascent plus descent) of the DejaVu faces per pixel of em.
constexpr double kCellPerEm = 1.164;
// Cell height of the default 8-point size at 96 dots per inch.
constexpr int kDefaultCell = 13;

struct FaceAlias {
    const char* face;
    const char* family;
    // Bitmap faces come in fixed sizes (cell heights, smallest first); the
    // font mapper picks the largest that fits, or the smallest.
    std::vector<int> cells;
};

const std::vector<FaceAlias>& face_aliases() {
    static const std::vector<FaceAlias> aliases = {
        {"MS Sans Serif", "Sans", {13, 16, 20, 24, 29, 37}},
        {"MS Serif", "Serif", {13, 16, 19, 21, 27, 35}},
        {"System", "Sans", {16}},
        {"Courier", "Monospace", {13, 16, 20}},
        {"Fixedsys", "Monospace", {15}},
        {"MS Shell Dlg", "Sans", {}},
        {"MS Shell Dlg 2", "Sans", {}},
        {"Microsoft Sans Serif", "Sans", {}},
        {"Tahoma", "Sans", {}},
        {"Arial", "Sans", {}},
        {"Verdana", "Sans", {}},
        {"Segoe UI", "Sans", {}},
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
    return "Sans";
}

int snap_to_sizes(int cell, const std::vector<int>& cells) {
    if (cells.empty()) return cell;
    int chosen = cells.front();
    for (int size : cells) {
        if (size <= cell) chosen = size;
    }
    return chosen;
}

}  // namespace

FontSpec system_font_spec() {
    FontSpec spec;
    spec.pixel_size = static_cast<int>(std::lround(16 / kCellPerEm));
    spec.weight = FW_BOLD;
    return spec;
}

FontSpec map_font_request(int height, int weight, bool italic, bool underline, bool strike_out,
                          DWORD pitch_and_family, LPCSTR face) {
    FontSpec spec;
    const FaceAlias* alias = find_alias(face);
    if (alias != nullptr) {
        spec.family = alias->family;
    } else if (face != nullptr && face[0] != '\0') {
        spec.family = face;  // fontconfig substitutes when it is not installed
    } else {
        spec.family = family_from_bits(pitch_and_family);
    }
    // Positive heights ask for the cell, negative ones for the em; zero for the default.
    int cell = height > 0 ? height : height < 0 ? static_cast<int>(std::lround(-height * kCellPerEm)) : kDefaultCell;
    if (alias != nullptr) cell = snap_to_sizes(cell, alias->cells);
    spec.pixel_size = std::max(1, static_cast<int>(std::lround(cell / kCellPerEm)));
    spec.weight = weight == FW_DONTCARE ? FW_NORMAL : weight;
    spec.italic = italic;
    spec.underline = underline;
    spec.strike_out = strike_out;
    return spec;
}

PangoFontDescription* font_description(const FontSpec& spec) {
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, spec.family.c_str());
    pango_font_description_set_absolute_size(description, spec.pixel_size * PANGO_SCALE);
    pango_font_description_set_weight(description, static_cast<PangoWeight>(spec.weight));
    pango_font_description_set_style(description, spec.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return description;
}

std::string font_css(const FontSpec& spec) {
    return "font-family: \"" + spec.family + "\"; font-size: " + std::to_string(spec.pixel_size) +
           "px; font-weight: " + std::to_string(spec.weight) + "; font-style: " +
           (spec.italic ? "italic" : "normal") + ";";
}

PangoLayout* text_layout(cairo_t* cr, const FontSpec& spec, const std::string& utf8) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoContext* context = pango_layout_get_context(layout);
    // Small text is crisper hinted fully and without antialiasing.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_FULL);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_cairo_context_set_resolution(context, 96);
    pango_layout_context_changed(layout);
    PangoFontDescription* description = font_description(spec);
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
    if (spec.underline || spec.strike_out) {
        PangoAttrList* attributes = pango_attr_list_new();
        if (spec.underline) pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        if (spec.strike_out) pango_attr_list_insert(attributes, pango_attr_strikethrough_new(TRUE));
        pango_layout_set_attributes(layout, attributes);
        pango_attr_list_unref(attributes);
    }
    pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
    return layout;
}

std::string displayable(const char* bytes, std::size_t length) {
    if (bytes == nullptr || length == 0) return {};
    gchar* valid = g_utf8_make_valid(bytes, static_cast<gssize>(length));
    std::string text = valid;
    g_free(valid);
    return text;
}

}  // namespace w32
