#!/usr/bin/env python3
"""Counts the pixels that differ between two screenshots of the window, region
by region. The regions come from the window's fixed layout; the window fills
the screen, so screen coordinates are window coordinates, and a control's
client position is one pixel further in because of the border.

Usage: scripts/compare_regions.py LINUX.png WINDOWS.png
"""
import subprocess
import sys

SCROLL_BAR = 17  # the classic bars' width; the layer's narrower bars fall inside


def control(x, y, width, height):
    """A control's rectangle in window coordinates from its client position."""
    return (x + 1, y + 1, width, height)


PATH_EDIT = control(6, 50, 500, 14)
BROWSE = control(509, 50, 14, 14)
MASK_EDIT = control(594, 50, 98, 14)
RADIOS = [control(256, 71, 16, 16), control(356, 71, 16, 16), control(456, 71, 16, 16)]
CASE_CHECK = control(357, 85, 16, 16)
SEARCH_EDIT = control(6, 107, 686, 180)
REPLACE_EDIT = control(6, 307, 686, 180)
FIND_REPLACE = control(300, 492, 150, 20)
MINIMIZE = control(661, 3, 16, 16)
CLOSE = control(679, 3, 16, 16)

# Each label from its drawing position (window coordinates) to the next thing
# beside it, one cell plus the shadow's row high.
LABELS = [
    ("QUILLAVER", (8, 3, 110, 14)),
    ("Ver 1.2", (220, 3, 60, 14)),
    ("PATH FOR FILES:", (6, 35, 300, 14)),
    ("MASK:", (593, 35, 100, 14)),
    ("INSERT / REPLACE MODE:", (6, 71, 248, 14)),
    ("Replace", (273, 71, 80, 14)),
    ("Insert before", (373, 71, 80, 14)),
    ("Insert after", (473, 71, 100, 14)),
    ("Case sensitivity", (373, 87, 120, 14)),
    ("SEARCH PATTERN:", (6, 92, 300, 14)),
    ("REPLACE PATTERN:", (6, 292, 300, 14)),
]


def pixels(rect):
    x, y, width, height = rect
    return {(i, j) for i in range(x, x + width) for j in range(y, y + height)}


def union(rects):
    result = set()
    for rect in rects:
        result |= pixels(rect)
    return result


def inset(rect, by):
    x, y, width, height = rect
    return (x + by, y + by, width - 2 * by, height - 2 * by)


def ring(rect, width=1):
    """The band of the given width just inside the rectangle."""
    return pixels(rect) - pixels(inset(rect, width))


def outline(rect):
    """The one-pixel ring painted around a control."""
    return ring(inset(rect, -1))


def scroll_bars(edit):
    x, y, width, height = edit
    return union([(x + width - SCROLL_BAR, y, SCROLL_BAR, height),
                  (x, y + height - SCROLL_BAR, width, SCROLL_BAR)])


# The first line of an edit field, where the typed sample text and the caret are.
def text_line(edit, width):
    x, y, _, _ = edit
    return (x, y, width, 16)


EDIT_TEXT_LINES = [text_line(PATH_EDIT, 160), text_line(MASK_EDIT, 60),
                   text_line(SEARCH_EDIT, 120), text_line(REPLACE_EDIT, 120)]
BUTTONS = [BROWSE, FIND_REPLACE, MINIMIZE, CLOSE]
STRIP = (0, 0, 402, 23)


def text_area(edit):
    """A big field's inside less its two bars."""
    x, y, width, height = edit
    return (x, y, width - SCROLL_BAR, height - SCROLL_BAR)


def regions():
    frame = union([(0, 0, 700, 4), (0, 516, 700, 4), (0, 0, 4, 520), (696, 0, 4, 520)])
    result = [
        ("outer border", ring((0, 0, 700, 520))),
        ("frame", frame - pixels(STRIP)),
        ("strip", pixels(STRIP) - union([rect for _, rect in LABELS[:2]])),
    ]
    result += [("label " + name, pixels(rect)) for name, rect in LABELS]
    result += [
        ("outline single-line edits", outline(PATH_EDIT) | outline(MASK_EDIT)),
        ("outline multi-line edits", outline(SEARCH_EDIT) | outline(REPLACE_EDIT)),
        ("outline small buttons", outline(BROWSE) | outline(MINIMIZE) | outline(CLOSE)),
        ("radio glyphs", union(RADIOS)),
        ("check glyph", pixels(CASE_CHECK)),
        ("push-button edges", set().union(*(ring(button, 2) for button in BUTTONS))),
        ("push-button faces with text", union(inset(button, 2) for button in BUTTONS)),
        ("scroll bars search", scroll_bars(SEARCH_EDIT)),
        ("scroll bars replace", scroll_bars(REPLACE_EDIT)),
        ("edit texts", union(EDIT_TEXT_LINES)),
        ("edit interiors", union([PATH_EDIT, MASK_EDIT, SEARCH_EDIT, REPLACE_EDIT])
         - union(EDIT_TEXT_LINES) - scroll_bars(SEARCH_EDIT) - scroll_bars(REPLACE_EDIT)),
    ]
    return result


def read_rgb(png):
    """The picture as (width, height, bytes), through ImageMagick's plain PPM."""
    ppm = subprocess.run(["convert", png, "-depth", "8", "ppm:-"], check=True,
                         stdout=subprocess.PIPE).stdout
    fields, position = [], 0
    while len(fields) < 4:  # magic, width, height, maximum value
        while ppm[position:position + 1].isspace():
            position += 1
        end = position
        while not ppm[end:end + 1].isspace():
            end += 1
        fields.append(ppm[position:end])
        position = end
    return int(fields[1]), int(fields[2]), ppm[position + 1:]


def main(linux_png, windows_png):
    width, height, linux = read_rgb(linux_png)
    other_width, other_height, windows = read_rgb(windows_png)
    if (width, height) != (other_width, other_height):
        print(f"sizes differ: {width}x{height} and {other_width}x{other_height}", file=sys.stderr)
        return 1

    def differs(point):
        offset = 3 * (point[1] * width + point[0])
        return linux[offset:offset + 3] != windows[offset:offset + 3]

    def inked(picture, x, y):
        offset = 3 * (y * width + x)
        return max(picture[offset:offset + 3]) < 128

    # A row holds text with two dark pixels or more: the caret alone is one.
    def rows_with_text(picture, area):
        x, y, area_width, area_height = area
        return {row for row in range(y, y + area_height)
                if sum(inked(picture, column, row) for column in range(x, x + area_width)) >= 2}

    print(f"{'region':34} {'pixels':>7} {'differ':>7}")
    for name, region in regions() + [("whole window", pixels((0, 0, width, height)))]:
        print(f"{name:34} {len(region):7} {sum(map(differs, region)):7}")
    # Where the lines of the big fields stand, whatever their glyphs: the
    # pixel rows where a line's ink ends (its baseline, or its descenders)
    # in one picture and not in the other.
    def line_ends(rows):
        return {row for row in rows if row + 1 not in rows}

    for name, edit in (("search", SEARCH_EDIT), ("replace", REPLACE_EDIT)):
        area = text_area(edit)
        ours = line_ends(rows_with_text(linux, area))
        theirs = line_ends(rows_with_text(windows, area))
        print(f"{'line ends ' + name:34} {len(ours | theirs):7} {len(ours ^ theirs):7}")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
