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
for tool in cmake ninja x86_64-w64-mingw32-gcc-posix /usr/lib/wine/wine64; do
  command -v $tool >/dev/null || { echo "needs $tool: scripts/install-deps.sh test" >&2; exit 1; }
done

# The two measuring programs (tools/) are built in the build trees the test
# command uses, configured as it does them when they are not there yet.
# Usage: build_target DIR TARGET [cmake options...]
build_target() {
  local dir=$1 target=$2; shift 2
  [ -f "$dir/CMakeCache.txt" ] || cmake -S . -B "$dir" -G Ninja -DTESSALINE_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" --target "$target" >/dev/null
}
build_target build-windows text_widths_win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
build_target build text_widths_layer
out=build/text-widths
mkdir -p "$out"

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
(unset DISPLAY WAYLAND_DISPLAY; "$wine" build-windows/tools/text_widths_win32.exe <<<"$texts" 2>/dev/null) \
  | tr -d '\r' >"$out/wine.tsv"
[ "$(wc -l <"$out/wine.tsv")" -eq "$(wc -l <<<"$texts")" ] || { echo "Wine measured no texts" >&2; exit 1; }

printf '%-22s %-22s %3s %4s %7s %6s\n' asked picked px line '|error|' error
build/tools/text_widths_layer "$@" <"$out/wine.tsv"
