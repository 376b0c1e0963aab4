#!/usr/bin/env bash
# Screenshots the built window with the same example form under the default
# GTK theme, Adwaita:dark and HighContrast, at GDK scales 1 and 2, and counts
# the pixels where a theme's picture differs from the default one's. The
# window's colours are the program's own, so every count must be 0; the
# focused field's first line, where the caret blinks, is left out. Exits 1
# when a count is not 0. The pictures stay in the output folder.
# Usage: scripts/compare-themes.sh [build folder [output folder]]
#        (default: build build/compare-themes)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=${2:-$build/compare-themes}
mkdir -p "$out"

themes=(Adwaita:dark HighContrast)
for scale in 1 2; do
  GDK_SCALE=$scale bash scripts/screenshot.sh "$build" "$out/default-$scale.png" >/dev/null
  for theme in "${themes[@]}"; do
    GTK_THEME=$theme GDK_SCALE=$scale bash scripts/screenshot.sh "$build" "$out/$theme-$scale.png" >/dev/null
  done
done

python3 - "$out" "${themes[@]}" <<'EOF'
import sys
sys.path.insert(0, "scripts")
from compare_regions import REPLACE_EDIT, pixels, read_rgb, text_line

out, themes = sys.argv[1], sys.argv[2:]
caret_line = pixels(text_line(REPLACE_EDIT, 120))
failed = False
print(f"{'theme':16} {'scale':>5} {'differ':>7}")
for scale in (1, 2):
    width, height, default = read_rgb(f"{out}/default-{scale}.png")
    left_out = {(x * scale + i, y * scale + j) for x, y in caret_line
                for i in range(scale) for j in range(scale)}
    for theme in themes:
        other_width, other_height, other = read_rgb(f"{out}/{theme}-{scale}.png")
        if (other_width, other_height) != (width, height):
            print(f"{theme}: {other_width}x{other_height}, not {width}x{height}")
            failed = True
            continue
        differ = sum(1 for i in range(width * height)
                     if default[3 * i:3 * i + 3] != other[3 * i:3 * i + 3]
                     and (i % width, i // width) not in left_out)
        print(f"{theme:16} {scale:5} {differ:7}")
        failed = failed or differ != 0
sys.exit(1 if failed else 0)
EOF
