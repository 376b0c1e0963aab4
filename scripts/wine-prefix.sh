# Sourced by the scripts that run the Windows build under Wine.
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

# Usage: use_wine_prefix FOLDER
# Points Wine at the prefix in FOLDER, quiet, without the menu builder (so
# that no menu entries land on this machine) and without the .NET and Gecko
# installers, and brings the prefix up to date. One Wine server serves
# everything run in it, instead of one per program, after a server left by
# an earlier run is stopped; the caller's EXIT trap stops it with
# "$wineserver" --kill.
use_wine_prefix() {
  export WINEPREFIX=$1
  export WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml="
  mkdir -p "$WINEPREFIX"
  "$wineserver" --kill 2>/dev/null || true
  "$wineserver" --persistent=60
  "$wine" wineboot --init >/dev/null 2>&1
}

# Usage: prepare_wine_prefix BUILD_FOLDER
# The build's own prefix, with Wine's own fonts in it.
prepare_wine_prefix() {
  [ -f /usr/share/wine/fonts/sserife.fon ] || { echo "needs fonts-wine: scripts/install-deps.sh test" >&2; return 1; }
  use_wine_prefix "$PWD/$1/wine-prefix"
  # Debian's fonts-wine leaves them where Wine 8 does not look; without them
  # Wine finds no MS Sans Serif and the window's text is about 3 px tall.
  cp -u /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
}
