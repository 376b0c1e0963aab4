#!/usr/bin/env bash
# Starts the Windows build of the window under Wine on a screen of its own
# size under Xvfb, fills in the same example form as scripts/screenshot.sh
# and saves the screen as docs/screenshot-windows.png.
# Usage: scripts/screenshot-windows.sh [build folder]   (default: build-windows)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-windows}
program=$dir/ui/tessaline.exe
[ -f "$program" ] || { echo "no $program: build first (scripts/test-windows.sh)" >&2; exit 1; }
for tool in Xvfb xdotool import /usr/lib/wine/wine64; do
  command -v $tool >/dev/null || { echo "needs $tool: scripts/install-deps.sh test" >&2; exit 1; }
done

export WINEPREFIX=$PWD/$dir/wine-prefix
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineserver=/usr/lib/wine/wineserver

# A screen exactly the window's size, so the centred window fills it.
source scripts/xvfb.sh
start_xvfb 700x520
trap '"$wineserver" --kill 2>/dev/null || true; kill $xvfb_pid 2>/dev/null || true' EXIT

/usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
/usr/lib/wine/wine64 "$program" &

window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Tessaline$' | head -n 1)
xdotool windowfocus --sync "$window" 2>/dev/null || true
sleep 0.5

source scripts/sample-form.sh
capture_sample_form 'C:\users\user\notes' docs/screenshot-windows.png
