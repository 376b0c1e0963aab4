#!/usr/bin/env bash
# Starts the Windows build of the window under Wine on a screen of its own
# size under Xvfb, fills in the same example form as scripts/screenshot.sh
# and saves the screen as docs/screenshot-windows.png.
# Usage: scripts/screenshot-windows.sh [build folder [png [form]]]
#        (default: build-windows docs/screenshot-windows.png sample)
# The form "long" is scripts/screenshot.sh's, under the same window manager.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-windows}
program=$dir/ui/tessaline.exe
[ -f "$program" ] || { echo "no $program: build first (scripts/test-windows.sh)" >&2; exit 1; }
for tool in Xvfb xdotool import /usr/lib/wine/wine64; do
  command -v $tool >/dev/null || { echo "needs $tool: scripts/install-deps.sh test" >&2; exit 1; }
done

source scripts/wine-prefix.sh

# A screen exactly the window's size, so the centred window fills it.
source scripts/xvfb.sh
start_xvfb 700x520
trap 'stop_wine; kill ${manager_pid:-} $xvfb_pid 2>/dev/null || true' EXIT

prepare_wine_prefix "$dir"
form=${3:-sample}
start_window_manager_for "$form"
"$wine" "$program" &

source scripts/close-window.sh
window=$(tessaline_window)
xdotool windowfocus --sync "$window" 2>/dev/null || true
sleep 0.5
# Under the window manager Wine's desktop process is still settling and can
# take the focus from the window, which would lose typed keys.
if [ "$form" = long ]; then sleep 3; xdotool windowactivate --sync "$window" 2>/dev/null || true; fi

source scripts/sample-form.sh
# The Linux screenshot's folder as Wine spells it; Wine's own folder dialog
# fails on a path that starts with '/'.
if [ "$form" = long ]; then
  capture_long_inactive_form 'Z:\home\user\notes' "${2:-docs/screenshot-windows.png}"
else
  capture_sample_form 'Z:\home\user\notes' "${2:-docs/screenshot-windows.png}"
fi
