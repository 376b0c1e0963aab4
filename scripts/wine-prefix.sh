# Sourced by the scripts that run the Windows build under Wine: sets up the
# build's own Wine prefix with Wine's own fonts in it.
# Usage: prepare_wine_prefix BUILD_FOLDER
prepare_wine_prefix() {
  [ -f /usr/share/wine/fonts/sserife.fon ] || { echo "needs fonts-wine: scripts/install-deps.sh test" >&2; return 1; }
  export WINEPREFIX=$PWD/$1/wine-prefix
  export WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml="
  /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
  # Debian's fonts-wine leaves them where Wine 8 does not look; without them
  # Wine finds no MS Sans Serif and the window's text is about 3 px tall.
  cp -u /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
}
