// Lays out reference texts with the win32gtk layer's own text code, in the
// font the layer makes of the window's font request or in another family at
// its size, and prints how far the widths are from the reference ones.
// Standard input: "width<TAB>text" lines (from tools/text_widths_win32.c).
// Usage: text_widths_layer [-v] [-s PIXEL_SIZE] [FAMILY...]
//   no family: the layer's own; -v: one line per text (ours, reference, difference)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "layer.h"

namespace {

struct Reference {
    int width;
    std::string text;
};

std::vector<Reference> read_references() {
    std::vector<Reference> references;
    std::string line;
    while (std::getline(std::cin, line)) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        references.push_back({std::atoi(line.c_str()), line.substr(tab + 1)});
    }
    return references;
}

// The family fontconfig really picked, which differs from the one asked for
// when that one is not installed.
std::string picked_family(PangoLayout* layout) {
    PangoContext* context = pango_layout_get_context(layout);
    PangoFont* font = pango_context_load_font(context, pango_layout_get_font_description(layout));
    if (font == nullptr) return "?";
    PangoFontDescription* description = pango_font_describe(font);
    std::string family = pango_font_description_get_family(description);
    pango_font_description_free(description);
    g_object_unref(font);
    return family;
}

void measure(cairo_t* cr, const w32::MappedFont& font, const std::vector<Reference>& references, bool verbose) {
    int absolute_error = 0, signed_error = 0, line_height = 0;
    std::string picked;
    for (const Reference& reference : references) {
        PangoLayout* layout = w32::text_layout(cr, font, reference.text);
        PangoRectangle logical;
        pango_layout_get_pixel_extents(layout, nullptr, &logical);
        if (picked.empty()) picked = picked_family(layout);
        g_object_unref(layout);
        const int error = logical.width - reference.width;
        absolute_error += std::abs(error);
        signed_error += error;
        line_height = logical.height;
        if (verbose) std::printf("  %4d %4d %+4d  %s\n", logical.width, reference.width, error, reference.text.c_str());
    }
    std::printf("%-22s %-22s %3d %4d %7d %+6d\n", font.family.c_str(), picked.c_str(), font.pixel_size, line_height,
                absolute_error, signed_error);
}

}  // namespace

int main(int argc, char** argv) {
    bool verbose = false;
    int pixel_size = 0;
    int first = 1;
    for (; first < argc && argv[first][0] == '-'; ++first) {
        if (std::strcmp(argv[first], "-v") == 0) {
            verbose = true;
        } else if (std::strcmp(argv[first], "-s") == 0 && first + 1 < argc) {
            pixel_size = std::atoi(argv[++first]);
        } else {
            std::fprintf(stderr, "usage: %s [-v] [-s PIXEL_SIZE] [FAMILY...]\n", argv[0]);
            return 2;
        }
    }
    const std::vector<Reference> references = read_references();
    if (references.empty()) return 2;
    // The window's own font request, as the program makes it at start-up.
    w32::MappedFont layer_font = w32::map_font_request(5, FW_NORMAL, false, false, false, FF_SWISS, "Ms Sans Serif");
    if (pixel_size > 0) layer_font.pixel_size = pixel_size;
    std::vector<std::string> families(argv + first, argv + argc);
    if (families.empty()) families.push_back(layer_font.family);

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    cairo_t* cr = cairo_create(surface);
    for (const std::string& family : families) {
        w32::MappedFont font = layer_font;
        font.family = family;
        measure(cr, font, references, verbose);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return 0;
}
