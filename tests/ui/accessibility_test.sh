#!/usr/bin/env bash
# Starts the built program on an X server and a D-Bus session of its own
# with the accessibility bus on, and checks with at-spi2 what a screen
# reader finds in it (accessibility_check.py). Usage: accessibility_test.sh PROGRAM
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$1

# The system's Python, which has pyatspi.
for need in Xvfb xdpyinfo dbus-run-session /usr/libexec/at-spi-bus-launcher; do
  command -v "$need" >/dev/null || { echo "SKIPPED: needs $need (scripts/install-deps.sh test)"; exit 77; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "SKIPPED: needs python3-pyatspi"; exit 77; }

if [ -z "${TESSALINE_IN_SESSION:-}" ]; then
  export TESSALINE_IN_SESSION=1
  exec dbus-run-session -- bash "$0" "$@"
fi

source "$here/../../scripts/xvfb.sh"
start_xvfb 1024x768
trap 'kill $program_pid 2>/dev/null || true; kill $xvfb_pid 2>/dev/null || true' EXIT
# The test command turns the bridge off for the window tests; here it is the point.
unset NO_AT_BRIDGE
export GSETTINGS_BACKEND=memory
"$program" &
program_pid=$!
/usr/bin/python3 "$here/accessibility_check.py" "$(basename "$program")"
