# Sourced by the screenshot scripts: fills the focused window's form with the
# example run and saves the screen. Client coordinates of a field's inside;
# the client area starts at (1, 1). A window drawn at a GDK scale has its
# points that many screen pixels apart: set sample_form_scale to it.
type_into() {
  local scale=${sample_form_scale:-1}
  xdotool mousemove --sync $(( ($1 + 1) * scale )) $(( ($2 + 1) * scale )) click 1
  xdotool type --delay 2 "$3"
}

# Usage: capture_sample_form <folder as the system spells it> <png to write>
capture_sample_form() {
  type_into 20 57 "$1"
  type_into 620 57 "*.txt"
  type_into 40 115 "colour"
  type_into 40 315 "color"
  xdotool mousemove $(( 690 * ${sample_form_scale:-1} )) $(( 500 * ${sample_form_scale:-1} ))
  # The picture shows the caret in its first hidden half-period, 530 to
  # 1060 ms after the last key: a timer, which nothing on the screen
  # announces, so the wait aims at that half's middle.
  sleep 0.8
  mkdir -p "$(dirname "$2")"
  import -window root "$2"
  echo "$2"
}

# Types each argument as a line, with Enter between them. Wine's edit is
# slow to scroll, and keys sent while it first does are lost: each Enter is
# given time.
type_lines() {
  local first=1 line
  for line in "$@"; do
    [ $first -eq 1 ] || { xdotool key Return; sleep 0.2; }
    first=0
    xdotool type --delay 20 "$line"
  done
}

# Usage: capture_long_inactive_form <folder as the system spells it> <png to write>
# The form with more lines in both big fields than they show, so each has
# scrolled to its caret; minimised and restored, since Wine's edit leaves
# stale pixels on the screen while it scrolls; then with the window
# inactive: the focus is given to the root window, which the window manager
# takes for itself.
capture_long_inactive_form() {
  type_into 20 57 "$1"
  type_into 620 57 "*.txt"
  local scale=${sample_form_scale:-1} i lines=()
  xdotool mousemove --sync $(( 41 * scale )) $(( 116 * scale )) click 1
  for i in $(seq 1 30); do lines+=("search line $i of thirty"); done
  type_lines "${lines[@]}" ""
  lines=()
  xdotool mousemove --sync $(( 41 * scale )) $(( 316 * scale )) click 1
  for i in $(seq 1 17); do lines+=("replace line $i"); done
  type_lines "${lines[@]}" "the last replace line"
  local window
  window=$(xdotool search --onlyvisible --name '^Tessaline$' | head -n 1)
  xdotool windowminimize --sync "$window"
  # The waits below are for Wine's redrawing after the restore and the focus
  # change, which it does not announce.
  sleep 0.5
  xdotool windowactivate --sync "$window" 2>/dev/null || true
  xdotool mousemove $(( 690 * scale )) $(( 500 * scale ))
  sleep 1
  xdotool windowfocus "$(xwininfo -root | awk '/Window id/ {print $4}')"
  sleep 1
  mkdir -p "$(dirname "$2")"
  import -window root "$2"
  echo "$2"
}
