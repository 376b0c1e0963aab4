#!/usr/bin/env bash
# Starts the built window on a screen of its own size under Xvfb, fills in an
# example form and saves the screen as docs/screenshot.png.
# Usage: scripts/screenshot.sh [build folder [png [form]]]   (default: build docs/screenshot.png sample)
# The form "long" fills both big fields past what they show and leaves the
# window inactive, under a window manager (openbox) that takes the focus.
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build}/ui/tessaline
[ -x "$program" ] || { echo "no $program: build first (scripts/build.sh build)" >&2; exit 1; }
for tool in Xvfb xdotool import; do
  command -v $tool >/dev/null || { echo "needs $tool: scripts/install-deps.sh test" >&2; exit 1; }
done

# A screen exactly the window's size, so the centred window fills it; GDK_SCALE
# draws it that many times larger.
sample_form_scale=${GDK_SCALE:-1}
source scripts/xvfb.sh
start_xvfb $(( 700 * sample_form_scale ))x$(( 520 * sample_form_scale ))
trap 'kill ${manager_pid:-} $xvfb_pid 2>/dev/null || true' EXIT
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
form=${3:-sample}
start_window_manager_for "$form"
"$program" &
program_pid=$!
trap 'kill $program_pid ${manager_pid:-} $xvfb_pid 2>/dev/null || true' EXIT

source scripts/close-window.sh
window=$(tessaline_window)
xdotool windowfocus --sync "$window"

source scripts/sample-form.sh
if [ "$form" = long ]; then
  capture_long_inactive_form "/home/user/notes" "${2:-docs/screenshot.png}"
else
  capture_sample_form "/home/user/notes" "${2:-docs/screenshot.png}"
fi
