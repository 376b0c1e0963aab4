#!/usr/bin/env bash
# Builds the Windows setup program and zip in a Windows build folder and checks
# them: the zip holds the program, the README, LICENSE and the notices of the
# runtime linked into the program, and the program carries the version; the
# setup program installs silently into a fresh Wine prefix, the installed
# program's window appears under Xvfb and closes with its x button, and the
# silent uninstall removes the files, the Start-menu entry and the registry
# key. Usage: scripts/test-windows-packages.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-windows}
cmake --build "$dir" --target windows_packages >/dev/null

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$dir/CMakeCache.txt")
setup=$PWD/$dir/packages/tessaline-$version-windows-x64-setup.exe
zip=$dir/packages/tessaline-$version-windows-x64.zip
fail() { echo "FAIL: $*" >&2; exit 1; }

listed=$(python3 -c 'import sys, zipfile; print(" ".join(zipfile.ZipFile(sys.argv[1]).namelist()))' "$zip")
[ "$listed" = "tessaline.exe README.md LICENSE THIRD-PARTY-NOTICES.txt" ] || fail "$zip holds $listed"
# The notices name each part of the runtime the static link takes in.
notices=$(python3 -c 'import sys, zipfile; print(zipfile.ZipFile(sys.argv[1]).read("THIRD-PARTY-NOTICES.txt").decode())' "$zip")
for part in 'Files: mingw-w64-libraries/winpthreads/\*' 'Files: mingw-w64-crt/gdtoa/\*' 'GCC RUNTIME LIBRARY EXCEPTION'; do
  grep -q "$part" <<<"$notices" || fail "THIRD-PARTY-NOTICES.txt lacks $part"
done
for key in FileVersion ProductVersion; do
  [ "$(strings -el "$dir/ui/tessaline.exe" | grep -A1 -x "$key" | tail -n 1)" = "$version" ] \
    || fail "the program's $key is not $version"
done

# A prefix of its own, made afresh, and a home of Wine's own, so that the
# Start-menu entry lands in the prefix only, not in this machine's menu.
source scripts/wine-prefix.sh
source scripts/xvfb.sh
source scripts/close-window.sh
prefix=$PWD/$dir/installer-prefix
cleanup() {
  # Only the server of this prefix: the caller's may still be in use.
  if [ "${WINEPREFIX:-}" = "$prefix" ]; then stop_wine; fi
  [ -z "${xvfb_pid:-}" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$prefix"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
rm -rf "$prefix"
start_xvfb 1024x768
use_wine_prefix "$prefix"

"$wine" "$setup" /S
folder="$WINEPREFIX/drive_c/Program Files/Tessaline"
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Tessaline.lnk"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tessaline'
for file in "$folder/tessaline.exe" "$folder/LICENSE" "$folder/THIRD-PARTY-NOTICES.txt" \
            "$folder/uninstall.exe" "$shortcut"; do
  [ -f "$file" ] || fail "the setup program did not install $file"
done
"$wine" reg query "$key" /v DisplayVersion 2>/dev/null | grep -q "$version" \
  || fail "no uninstall entry with version $version under $key"

"$wine" 'C:\Program Files\Tessaline\tessaline.exe' &
program_pid=$!
window=$(tessaline_window) || fail "the installed program showed no window"
close_with_x_button "$program_pid" "$window" || fail "the installed program did not close cleanly"

# The uninstaller copies itself elsewhere and returns at once unless told
# where the program lives with _?=; then it runs in place and is waited for,
# and it cannot delete itself, which is left to us. _?= takes the rest of the
# command line unquoted, so the folder goes in as two words that Wine joins
# with a space (one argument with a space would reach it in quotes).
"$wine" 'C:\Program Files\Tessaline\uninstall.exe' /S '_?=C:\Program' 'Files\Tessaline'
for file in tessaline.exe LICENSE THIRD-PARTY-NOTICES.txt; do
  [ ! -e "$folder/$file" ] || fail "the uninstaller left $file"
done
[ ! -e "$shortcut" ] || fail "the uninstaller left the Start-menu entry"
! "$wine" reg query "$key" >/dev/null 2>&1 || fail "the uninstaller left $key"
rm "$folder/uninstall.exe"
rmdir "$folder" || fail "the uninstaller left files in the program folder"
# Wine's home is its own (scripts/wine-prefix.sh), so an entry found there is
# one this install made, not one another prefix left behind.
entries=$(find "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" -iname '*tessaline*' 2>/dev/null || true)
[ -z "$entries" ] || fail "Wine made menu entries for the program: $entries"
echo "Windows packages: $zip checked; $setup installed, run, closed and uninstalled"
