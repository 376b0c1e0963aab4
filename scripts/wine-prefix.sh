# Sourced by the scripts that run the Windows build under Wine.
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

# Usage: use_wine_prefix FOLDER
# Points Wine at the prefix in FOLDER, quiet, without the menu builder (so
# that no menu entries land on this machine) and without the .NET and Gecko
# installers, and brings the prefix up to date. Wine gets a home folder of
# its own, made afresh in a temporary folder ($wine_home), so that nothing a
# user or another prefix left in this machine's home and menus changes what
# it does, and nothing it writes there lands in them. One Wine server serves
# everything run in it, instead of one per program, after a server left by
# an earlier run is stopped; the caller's EXIT trap calls stop_wine.
use_wine_prefix() {
  export WINEPREFIX=$1
  [ -n "${wine_home:-}" ] || wine_home=$(mktemp -d)
  export HOME=$wine_home XDG_DATA_HOME=$wine_home/.local/share
  export XDG_CONFIG_HOME=$wine_home/.config XDG_CACHE_HOME=$wine_home/.cache
  export WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml="
  mkdir -p "$WINEPREFIX"
  "$wineserver" --kill 2>/dev/null || true
  "$wineserver" --persistent=60
  "$wine" wineboot --init >/dev/null 2>&1
}

# Stops the Wine server of the prefix in use and removes Wine's home folder.
stop_wine() {
  "$wineserver" --kill 2>/dev/null || true
  [ -z "${wine_home:-}" ] || rm -rf "$wine_home"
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
