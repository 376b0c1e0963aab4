#!/usr/bin/env bash
# Measures the window's labels and control texts under Wine (its bitmap
# MS Sans Serif, the window's own font request) and with the win32gtk layer's
# own text code, and prints per family the summed width error against Wine:
# "asked  picked  px  line  sum|error|  sum error". Without a family it
# measures the layer's own choice; a family fontconfig does not know is
# replaced by its default (see "picked").
# Usage: scripts/measure-text-widths.sh [-v] [-s PIXEL_SIZE] [FAMILY...]
#        (-v: one line per text, ours, Wine's, difference; -s: another size
#         of the em than the layer's for the 13-px cell)
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in x86_64-w64-mingw32-gcc-posix g++ pkg-config /usr/lib/wine/wine64; do
  command -v $tool >/dev/null || { echo "needs $tool: scripts/install-deps.sh test" >&2; exit 1; }
done

out=build/text-widths
mkdir -p "$out"
x86_64-w64-mingw32-gcc-posix -O2 -Wall -Wextra -static -o "$out/text_widths_win32.exe" \
  scripts/text_widths_win32.c -lgdi32
# shellcheck disable=SC2046  # pkg-config prints several words on purpose
g++ -std=c++20 -O2 -Wall -Wextra -Iwin32gtk/include -Iwin32gtk/src -o "$out/text_widths_layer" \
  scripts/text_widths_layer.cpp win32gtk/src/fonts.cpp $(pkg-config --cflags --libs gtk+-3.0)

# Every text the window draws in its font: the frame's labels, then the buttons'.
texts='QUILLAVER
Ver 1.2
P A T H   F O R   F I L E S :
M A S K :
I N S E R T  /  R E P L A C E   M O D E :
Replace
Insert before
Insert after
Case sensitivity
S E A R C H   P A T T E R N :
R E P L A C E   P A T T E R N :
...
F I N D   and   R E P L A C E
-
x'

source scripts/wine-prefix.sh
trap stop_wine EXIT
prepare_wine_prefix "$out"
(unset DISPLAY WAYLAND_DISPLAY; "$wine" "$out/text_widths_win32.exe" <<<"$texts" 2>/dev/null) \
  | tr -d '\r' >"$out/wine.tsv"
[ "$(wc -l <"$out/wine.tsv")" -eq "$(wc -l <<<"$texts")" ] || { echo "Wine measured no texts" >&2; exit 1; }

printf '%-22s %-22s %3s %4s %7s %6s\n' asked picked px line '|error|' error
"$out/text_widths_layer" "$@" <"$out/wine.tsv"
