"""The program's icon, drawn pixel by pixel: three stacked sheets of text with
the same line marked in red on each, for one edit made in many files.

icon_pixels(size) returns size rows of size (red, green, blue, alpha) tuples.
16 and 32 are laid out by hand, pixel for pixel. Larger sizes draw the same
sheets, lines and marks from the 32 layout's geometry at their own resolution,
with thin outlines, text broken into words, soft edges and a shadow, so no
pixel is an enlarged copy of a smaller image.
"""

CLEAR = (0, 0, 0, 0)
OUTLINE = (48, 48, 64, 255)
SHEET_BACK = (214, 214, 224, 255)
SHEET_MIDDLE = (234, 234, 242, 255)
SHEET_FRONT = (255, 255, 255, 255)
TEXT = (60, 90, 170, 255)
EDIT = (210, 0, 0, 255)
SHADOW = (0, 0, 0, 56)

# Per size: the sheets back to front as (left, top, right, bottom), inclusive;
# the text lines of the front sheet as (y, left, right); the row of the edit,
# and its height.
LAYOUTS = {
    32: {
        "sheets": [(1, 1, 18, 24), (5, 4, 22, 27), (9, 7, 30, 30)],
        "lines": [(11, 12, 27), (14, 12, 24), (20, 12, 26), (23, 12, 22), (26, 12, 25)],
        "edit": (17, 2),
        "edit_front": (12, 27),
    },
    16: {
        "sheets": [(0, 0, 9, 11), (2, 2, 11, 13), (4, 4, 15, 15)],
        "lines": [(7, 6, 13), (11, 6, 12), (13, 6, 13)],
        "edit": (9, 1),
        "edit_front": (6, 13),
    },
}

# Word lengths, in 32-layout pixels, that the large sizes cut text lines into.
WORDS = (4.0, 2.5, 5.0, 3.0, 3.5, 2.0, 4.5)
WORD_GAP = 1.0


def _fill(canvas, left, top, right, bottom, colour):
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            canvas[y][x] = colour


def _sheet(canvas, left, top, right, bottom, face):
    _fill(canvas, left, top, right, bottom, OUTLINE)
    _fill(canvas, left + 1, top + 1, right - 1, bottom - 1, face)


def _back_mark(sheets, index, edit):
    """The part of a back sheet that stays visible gets its own red mark, at
    the same height as on the front sheet's edited line: (left, y, right)."""
    left, top = sheets[index][0], sheets[index][1]
    mark_y = edit[0] - (sheets[-1][1] - top)
    return left + 2, mark_y, sheets[index + 1][0] - 1


def _hand_laid(layout, size):
    canvas = [[CLEAR] * size for _ in range(size)]
    faces = [SHEET_BACK, SHEET_MIDDLE, SHEET_FRONT]
    edit_y, edit_height = layout["edit"]
    sheets = layout["sheets"]
    for index, (left, top, right, bottom) in enumerate(sheets):
        _sheet(canvas, left, top, right, bottom, faces[index])
        if index + 1 < len(sheets):
            mark_left, mark_y, mark_right = _back_mark(sheets, index, layout["edit"])
            _fill(canvas, mark_left, mark_y, mark_right, mark_y + edit_height - 1, EDIT)
    for y, left, right in layout["lines"]:
        _fill(canvas, left, y, right, y, TEXT)
    left, right = layout["edit_front"]
    _fill(canvas, left, edit_y, right, edit_y + edit_height - 1, EDIT)
    return canvas


def _overlap(low, high, pixel):
    return max(0.0, min(high, pixel + 1) - max(low, pixel))


def _paint(canvas, left, top, right, bottom, colour):
    """Lays a rectangle with fractional edges over the canvas ("over"
    compositing); an edge pixel takes the share of it the rectangle covers."""
    size = len(canvas)
    red, green, blue, alpha = colour
    for y in range(max(0, int(top)), min(size, int(bottom) + 1)):
        cover_y = _overlap(top, bottom, y)
        for x in range(max(0, int(left)), min(size, int(right) + 1)):
            cover = cover_y * _overlap(left, right, x) * alpha / 255
            if cover <= 0:
                continue
            under = canvas[y][x]
            kept = under[3] / 255 * (1 - cover)
            total = cover + kept
            canvas[y][x] = tuple(
                (top_value * cover + under_value * kept) / total
                for top_value, under_value in zip((red, green, blue), under[:3])) + (total * 255,)


def _words(left, right):
    """Spans (left, right) of the words a text line from left to right holds."""
    spans = []
    index = 0
    while right - left >= WORD_GAP:
        end = min(right, left + WORDS[index % len(WORDS)])
        spans.append((left, end))
        left = end + WORD_GAP
        index += 1
    return spans


def _drawn(layout, size):
    unit = size / 32
    outline = max(1.0, round(size / 64))
    line_height = 0.7 * unit
    canvas = [[(0.0, 0.0, 0.0, 0.0)] * size for _ in range(size)]
    faces = [SHEET_BACK, SHEET_MIDDLE, SHEET_FRONT]
    edit_y, edit_height = layout["edit"]
    sheets = layout["sheets"]
    for index, (left, top, right, bottom) in enumerate(sheets):
        box = (left * unit, top * unit, (right + 1) * unit, (bottom + 1) * unit)
        shift = 0.6 * unit
        _paint(canvas, box[0] + shift, box[1] + shift, box[2] + shift * 0.5, box[3] + shift * 0.5, SHADOW)
        _paint(canvas, *box, OUTLINE)
        _paint(canvas, box[0] + outline, box[1] + outline, box[2] - outline, box[3] - outline, faces[index])
        if index + 1 < len(sheets):
            mark_left, mark_y, mark_right = _back_mark(sheets, index, layout["edit"])
            _paint(canvas, mark_left * unit, mark_y * unit, (mark_right + 1) * unit,
                   (mark_y + edit_height) * unit, EDIT)
    for y, left, right in layout["lines"]:
        middle = (y + 0.5) * unit
        for word_left, word_right in _words(left, right + 1):
            _paint(canvas, word_left * unit, middle - line_height / 2, word_right * unit,
                   middle + line_height / 2, TEXT)
    left, right = layout["edit_front"]
    _paint(canvas, left * unit, edit_y * unit, (right + 1) * unit, (edit_y + edit_height) * unit, EDIT)
    return [[tuple(round(value) for value in pixel) for pixel in row] for row in canvas]


def icon_pixels(size):
    if size in LAYOUTS:
        return _hand_laid(LAYOUTS[size], size)
    return _drawn(LAYOUTS[32], size)
