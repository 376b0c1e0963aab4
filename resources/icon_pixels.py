"""The program's icon, drawn pixel by pixel: three stacked sheets of text with
the same line marked in red on each, for one edit made in many files.

icon_pixels(size) returns size rows of size (red, green, blue, alpha) tuples
for a size of 16 or 32.
"""

CLEAR = (0, 0, 0, 0)
OUTLINE = (48, 48, 64, 255)
SHEET_BACK = (214, 214, 224, 255)
SHEET_MIDDLE = (234, 234, 242, 255)
SHEET_FRONT = (255, 255, 255, 255)
TEXT = (60, 90, 170, 255)
EDIT = (210, 0, 0, 255)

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


def _fill(canvas, left, top, right, bottom, colour):
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            canvas[y][x] = colour


def _sheet(canvas, left, top, right, bottom, face):
    _fill(canvas, left, top, right, bottom, OUTLINE)
    _fill(canvas, left + 1, top + 1, right - 1, bottom - 1, face)


def icon_pixels(size):
    layout = LAYOUTS[size]
    canvas = [[CLEAR] * size for _ in range(size)]
    faces = [SHEET_BACK, SHEET_MIDDLE, SHEET_FRONT]
    edit_y, edit_height = layout["edit"]
    sheets = layout["sheets"]
    for index, (left, top, right, bottom) in enumerate(sheets):
        _sheet(canvas, left, top, right, bottom, faces[index])
        # The part of a back sheet that stays visible gets its own red mark,
        # at the same height as on the front sheet's edited line.
        if index + 1 < len(sheets):
            next_left = sheets[index + 1][0]
            mark_y = edit_y - (sheets[-1][1] - top)
            _fill(canvas, left + 2, mark_y, next_left - 1, mark_y + edit_height - 1, EDIT)
    for y, left, right in layout["lines"]:
        _fill(canvas, left, y, right, y, TEXT)
    left, right = layout["edit_front"]
    _fill(canvas, left, edit_y, right, edit_y + edit_height - 1, EDIT)
    return canvas
