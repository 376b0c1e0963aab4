// Prints how wide the system lays out each line of standard input in the
// window's font, one "width<TAB>text" line each; run under Wine it gives the
// reference widths for scripts/measure-text-widths.sh.
#include <stdio.h>
#include <string.h>
#include <windows.h>

int main(void) {
    HDC dc = CreateCompatibleDC(NULL);
    if (dc == NULL) return 1;
    // The window's own font request, as the program makes it at start-up.
    HFONT font = CreateFontA(5, 5, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0,
                             FF_SWISS, "Ms Sans Serif");
    if (font == NULL) {
        DeleteDC(dc);
        return 1;
    }
    HGDIOBJ replaced = SelectObject(dc, font);
    TEXTMETRICA metrics;
    if (GetTextMetricsA(dc, &metrics)) fprintf(stderr, "cell %ld px\n", metrics.tmHeight);
    char line[512];
    while (fgets(line, sizeof line, stdin) != NULL) {
        int length = (int)strcspn(line, "\r\n");
        SIZE size = {0, 0};
        GetTextExtentPoint32A(dc, line, length, &size);
        printf("%ld\t%.*s\n", size.cx, length, line);
    }
    SelectObject(dc, replaced);
    DeleteObject(font);
    DeleteDC(dc);
    return 0;
}
