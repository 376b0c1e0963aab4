# Sourced by the package tests: closes the program's window the way a user
# does, with its own x button, and gives the program's exit code.
# Usage: close_with_x_button PID   (the program runs on $DISPLAY)
close_with_x_button() {
  local pid=$1 window status=0
  window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Tessaline$' | head -n 1) || true
  if [ -z "$window" ]; then
    echo "the Tessaline window did not appear" >&2
    kill "$pid" 2>/dev/null || true
    return 1
  fi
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
