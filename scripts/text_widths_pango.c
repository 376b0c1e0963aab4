// Lays out reference texts in each named font family the way the win32gtk
// layer draws text (fonts.cpp: Pango at an absolute pixel size, hinted fully,
// without antialiasing, 96 dots per inch) and prints how far the widths are
// from the reference ones.
// Standard input: "width<TAB>text" lines (from text_widths_win32.c).
// Usage: text_widths_pango [-v] PIXEL_SIZE FAMILY...   (-v: one line per text)
#include <pango/pangocairo.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// An enum constant can size the array in main; texts past the 64th are not read.
enum { kMaxTexts = 64 };

typedef struct {
    int width;
    char text[512];
} Reference;

static int read_references(Reference* references) {
    int count = 0;
    char line[600];
    while (count < kMaxTexts && fgets(line, sizeof line, stdin) != NULL) {
        // Cuts at the first CR or LF, or at the terminator when the last line has neither.
        line[strcspn(line, "\r\n")] = '\0';
        char* tab = strchr(line, '\t');
        // A line without a tab is skipped and uses up no slot.
        if (tab == NULL) continue;
        // atoi stops at the tab, so the line needs no splitting first.
        references[count].width = atoi(line);
        snprintf(references[count].text, sizeof references[count].text, "%s", tab + 1);
        ++count;
    }
    return count;
}

// The caller owns the returned layout and must unref it.
static PangoLayout* layer_layout(cairo_t* cr, const char* family, int pixel_size) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoContext* context = pango_layout_get_context(layout);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_FULL);
    // Rounds glyph advances to whole pixels, so that the widths compare with integer reference
    // widths.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_cairo_context_set_resolution(context, 96);
    // The layout must be told that its context changed, or it may keep results worked out with the
    // earlier options.
    pango_layout_context_changed(layout);
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, family);
    // Sizes are in Pango units, 1024 to a pixel: 12 pixels are passed as 12288. An absolute size
    // is not scaled by the resolution.
    pango_font_description_set_absolute_size(description, pixel_size * PANGO_SCALE);
    pango_font_description_set_weight(description, PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
    return layout;
}

// The family fontconfig really picked, which differs from the one asked for
// when that one is not installed.
static char* resolved_family(PangoLayout* layout) {
    PangoContext* context = pango_layout_get_context(layout);
    PangoFont* font = pango_context_load_font(context, pango_layout_get_font_description(layout));
    if (font == NULL) return g_strdup("?");
    PangoFontDescription* description = pango_font_describe(font);
    // The name belongs to the description, so it is copied before that is freed; the caller frees
    // the copy with g_free.
    char* family = g_strdup(pango_font_description_get_family(description));
    pango_font_description_free(description);
    g_object_unref(font);
    return family;
}

// Prints one summary row for the family. The two sums tell scatter from bias: errors of +3 and -3
// give 6 absolute but 0 signed, while +3 and +3 give 6 in both. The line height shown is that of
// the last text.
static void measure_family(cairo_t* cr, const char* family, int pixel_size, const Reference* references,
                           int count, int verbose) {
    PangoLayout* layout = layer_layout(cr, family, pixel_size);
    int absolute_error = 0, signed_error = 0, line_height = 0;
    for (int i = 0; i < count; ++i) {
        pango_layout_set_text(layout, references[i].text, -1);
        PangoRectangle logical;
        // The logical rectangle covers the advances, spaces included; the ink rectangle would
        // cover only the drawn marks.
        pango_layout_get_pixel_extents(layout, NULL, &logical);
        int error = logical.width - references[i].width;
        absolute_error += abs(error);
        signed_error += error;
        line_height = logical.height;
        if (verbose) printf("  %4d %4d %+4d  %s\n", logical.width, references[i].width, error, references[i].text);
    }
    char* picked = resolved_family(layout);
    printf("%-22s %-22s %3d %4d %6d %+7d\n", family, picked, pixel_size, line_height, absolute_error,
           signed_error);
    g_free(picked);
    g_object_unref(layout);
}

int main(int argc, char** argv) {
    int first = 1, verbose = 0;
    // With -v the size moves to argv[2], and the same 2 serves as a true flag.
    if (argc > 1 && strcmp(argv[1], "-v") == 0) verbose = first = 2;
    if (argc < first + 2) {
        fprintf(stderr, "usage: %s [-v] PIXEL_SIZE FAMILY...\n", argv[0]);
        return 2;
    }
    int pixel_size = atoi(argv[first]);
    Reference references[kMaxTexts];
    int count = read_references(references);
    // atoi gives 0 for a size that is no number, so that ends here too.
    if (count == 0 || pixel_size <= 0) return 2;
    // Nothing is drawn: the one-pixel surface exists only to give Pango a cairo context to measure
    // with.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    cairo_t* cr = cairo_create(surface);
    for (int i = first + 1; i < argc; ++i) measure_family(cr, argv[i], pixel_size, references, count, verbose);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return 0;
}
