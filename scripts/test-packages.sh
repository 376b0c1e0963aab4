#!/usr/bin/env bash
# Builds the Debian package (scripts/package.sh deb) and checks it: the icons
# match their drawing, the desktop entry and AppStream file validate, lintian
# finds no error and no warning, the copyright file and the AppStream file
# name the licences, and the file list and dependencies are as expected. Then it starts the packaged program under
# Xvfb and closes it with its x button: as root after installing the package
# with apt-get, removing it afterwards and checking nothing of it remains;
# otherwise from a copy unpacked with dpkg -x.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/package.sh deb >/dev/null

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-package/CMakeCache.txt)
id=$(sed -n 's/^TESSALINE_APP_ID:INTERNAL=//p' build-package/CMakeCache.txt)
deb=$PWD/dist/tessaline_${version}_amd64.deb
work=$(mktemp -d)
installed_here=no
cleanup() {
  [ -z "${program_pid:-}" ] || kill "$program_pid" 2>/dev/null || true
  [ -z "${xvfb_pid:-}" ] || kill "$xvfb_pid" 2>/dev/null || true
  if [ "$installed_here" = yes ]; then
    apt-get -o DPkg::Lock::Timeout=600 purge -y -q tessaline </dev/null >/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
fail() { echo "FAIL: $*" >&2; exit 1; }

# The committed icons are what the drawing makes, at every size.
mkdir "$work/icons"
python3 resources/make_icon.py "$work/icons"
for drawn in "$work"/icons/*; do
  cmp -s "$drawn" "resources/${drawn##*/}" || fail "resources/${drawn##*/} is not what make_icon.py draws"
done

dpkg-deb -x "$deb" "$work/root"
desktop=$work/root/usr/share/applications/$id.desktop
report=$(desktop-file-validate "$desktop" 2>&1) || true
[ -z "$report" ] || fail "desktop-file-validate: $report"
report=$(appstreamcli validate --no-net --pedantic "$work/root/usr/share/metainfo/$id.metainfo.xml" 2>&1) \
  || fail "appstreamcli: $report"
! grep -q '^ *[EWIP]: ' <<<"$report" || fail "appstreamcli: $report"

# Errors and warnings both fail; lintian's notes (I: and P:) are printed.
lintian_status=0
lintian_report=$(lintian --display-info --pedantic --fail-on error,warning "$deb" 2>/dev/null) \
  || lintian_status=$?
echo "lintian: ${lintian_report:-clean}" | sed '2,$s/^/  /'
[ "$lintian_status" -eq 0 ] && ! grep -q '^[EW]: ' <<<"$lintian_report" \
  || fail "lintian finds errors or warnings, or did not run (status $lintian_status)"

# The copyright file is in Debian's machine-readable form, and names the
# program's licence and the Unicode data's.
copyright=$work/root/usr/share/doc/tessaline/copyright
grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright" \
  || fail "$copyright is not in the machine-readable format"
for licence in Expat Unicode-DFS-2016; do
  grep -qx "License: $licence" "$copyright" || fail "$copyright names no $licence licence"
done
grep -q '<project_license>MIT</project_license>' "$work/root/usr/share/metainfo/$id.metainfo.xml" \
  || fail "the AppStream file declares no MIT project licence"

expected_files=(
  usr/bin/tessaline
  "usr/share/applications/$id.desktop"
  usr/share/doc/tessaline/README.md
  usr/share/doc/tessaline/changelog.gz
  usr/share/doc/tessaline/copyright
  usr/share/man/man1/tessaline.1.gz
  "usr/share/metainfo/$id.metainfo.xml"
)
for size in 16 32 48 64 128 256; do
  expected_files+=("usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
  [ "$(identify -format %wx%h "$work/root/${expected_files[-1]}")" = "${size}x${size}" ] \
    || fail "${expected_files[-1]} is not $size pixels square"
done
diff <(printf '%s\n' "${expected_files[@]}" | sort) \
     <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort) \
  || fail "the package's file list differs from the expected one (- expected, + in the package)"

depends=$(dpkg-deb -f "$deb" Depends)
for wanted in fonts-liberation2 libgtk-3-0; do
  grep -q "\b$wanted\b" <<<"$depends" || fail "Depends lacks $wanted: $depends"
done
! grep -q libicu <<<"$depends" || fail "Depends names a build-time library: $depends"

if [ "$(id -u)" -eq 0 ]; then
  ! dpkg-query -W -f='${Status}' tessaline 2>/dev/null | grep -q 'ok installed' \
    || fail "tessaline is installed on this machine already; the test will not replace it"
  installed_here=yes
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -q \
    --no-install-recommends "$deb" </dev/null >/dev/null
  program=/usr/bin/tessaline
else
  program=$work/root/usr/bin/tessaline
fi

source scripts/xvfb.sh
source scripts/close-window.sh
start_xvfb 1024x768
GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 "$program" </dev/null &
program_pid=$!
window=$(tessaline_window) || fail "$program showed no window"
# The desktop matches windows to their entry by this class.
wm_class=$(xprop -id "$window" WM_CLASS | sed 's/.*, "\(.*\)"/\1/')
grep -qx "StartupWMClass=$wm_class" "$desktop" || fail "the window's class $wm_class is not the entry's StartupWMClass"
close_with_x_button "$program_pid" "$window" || fail "$program did not close cleanly"
program_pid=

if [ "$installed_here" = yes ]; then
  apt-get -o DPkg::Lock::Timeout=600 purge -y -q tessaline </dev/null >/dev/null
  installed_here=no
  ! dpkg-query -W -f='${Status}' tessaline 2>/dev/null | grep -q 'installed' \
    || fail "tessaline is still known to dpkg after the purge"
  for file in "${expected_files[@]}" usr/share/doc/tessaline; do
    [ ! -e "/$file" ] || fail "/$file remains after the purge"
  done
fi
echo "Debian package $deb: checked, run and closed from $program"
