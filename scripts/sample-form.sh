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
  sleep 0.5
  mkdir -p "$(dirname "$2")"
  import -window root "$2"
  echo "$2"
}
