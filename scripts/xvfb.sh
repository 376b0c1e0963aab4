# Sourced by the scripts that need an X screen: starts Xvfb on a free display
# and exports DISPLAY for it. The caller's EXIT trap kills $xvfb_pid.
# Usage: start_xvfb WIDTHxHEIGHT
start_xvfb() {
  # -displayfd lets the server pick a display nobody uses and say which;
  # -noreset keeps it up between clients.
  exec {xvfb_fd}< <(Xvfb -displayfd 1 -screen 0 "$1x24" -noreset -nolisten tcp 2>/dev/null)
  xvfb_pid=$!
  local number
  read -r -t 10 number <&"$xvfb_fd" || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=:$number
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "Xvfb on $DISPLAY does not answer" >&2
  return 1
}

# Starts openbox on the display when FORM (the screenshot scripts' form) is
# "long": that form's inactive window needs a window manager to take the
# focus. The caller's EXIT trap kills ${manager_pid:-}.
start_window_manager_for() {
  [ "$1" = long ] || return 0
  command -v openbox >/dev/null || { echo "needs openbox: scripts/install-deps.sh test" >&2; return 1; }
  openbox >/dev/null 2>&1 &
  manager_pid=$!
  # A window manager says it manages the screen by this property of the root.
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.05
  done
  echo "openbox did not take the screen" >&2
  return 1
}
