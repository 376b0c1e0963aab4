#!/usr/bin/env bash
# Starts the Windows build of the window under Wine on a screen of its own
# size under Xvfb, fills in the same example form as scripts/screenshot.sh
# and saves the screen as docs/screenshot-windows.png.
# Usage: scripts/screenshot-windows.sh [build folder [png]]
#        (default: build-windows docs/screenshot-windows.png)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-windows}
program=$dir/ui/tessaline.exe
[ -f "$program" ] || { echo "no $program: build first (scripts/test-windows.sh)" >&2; exit 1; }
for tool in Xvfb xdotool import /usr/lib/wine/wine64; do
  command -v $tool >/dev/null || { echo "needs $tool: scripts/install-deps.sh test" >&2; exit 1; }
done
[ -f /usr/share/wine/fonts/sserife.fon ] || { echo "needs fonts-wine: scripts/install-deps.sh test" >&2; exit 1; }

export WINEPREFIX=$PWD/$dir/wine-prefix
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineserver=/usr/lib/wine/wineserver

# A screen exactly the window's size, so the centred window fills it.
source scripts/xvfb.sh
start_xvfb 700x520
trap '"$wineserver" --kill 2>/dev/null || true; kill $xvfb_pid 2>/dev/null || true' EXIT

/usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
# Wine looks for its own fonts only in the prefix; without them it finds no
# MS Sans Serif and the text comes out about 3 px tall.
cp -u /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
/usr/lib/wine/wine64 "$program" &

window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Tessaline$' | head -n 1)
xdotool windowfocus --sync "$window" 2>/dev/null || true
sleep 0.5

source scripts/sample-form.sh
# The Linux screenshot's folder as Wine spells it; Wine's own folder dialog
# fails on a path that starts with '/'.
capture_sample_form 'Z:\home\user\notes' "${2:-docs/screenshot-windows.png}"
