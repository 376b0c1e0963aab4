# Sourced by the package tests and the screenshot scripts: finds the
# program's window on $DISPLAY, and closes it the way a user does, with its
# own x button.

# Prints the id of the visible Tessaline window once it appears (30 s at most).
tessaline_window() {
  local window
  window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Tessaline$' | head -n 1) || true
  [ -n "$window" ] || { echo "the Tessaline window did not appear" >&2; return 1; }
  echo "$window"
}

# Usage: close_with_x_button PID WINDOW
# Clicks the x button and gives the program's exit code once it has ended.
close_with_x_button() {
  local pid=$1 window=$2 status=0
  # The x button's middle: client (687, 11), one pixel inside the border.
  xdotool mousemove --window "$window" --sync 688 12 click 1
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "the window's x button did not end the program" >&2
    kill "$pid" 2>/dev/null || true
    return 1
  fi
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || echo "the program ended with exit code $status" >&2
  return "$status"
}
