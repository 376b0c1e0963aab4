#!/usr/bin/env bash
# Screenshots the Linux build and the Windows build under Wine with the same
# example form and prints, region by region, how many pixels differ; then
# the same for the long form (more lines than the big fields show, the
# window inactive). The pictures and pictures of the differences stay in the
# output folder.
# Usage: scripts/compare-windows.sh [linux build [windows build [output folder]]]
#        (default: build build-windows build/compare-windows)
set -euo pipefail
cd "$(dirname "$0")/.."
linux_build=${1:-build}
windows_build=${2:-build-windows}
out=${3:-$linux_build/compare-windows}
mkdir -p "$out"

bash scripts/screenshot.sh "$linux_build" "$out/linux.png" >/dev/null
bash scripts/screenshot-windows.sh "$windows_build" "$out/windows.png" >/dev/null
# compare exits 1 when the pictures differ, which is the usual case here.
compare "$out/linux.png" "$out/windows.png" "$out/differences.png" 2>/dev/null || true
python3 scripts/compare_regions.py "$out/linux.png" "$out/windows.png"

bash scripts/screenshot.sh "$linux_build" "$out/linux-long.png" long >/dev/null
bash scripts/screenshot-windows.sh "$windows_build" "$out/windows-long.png" long >/dev/null
compare "$out/linux-long.png" "$out/windows-long.png" "$out/differences-long.png" 2>/dev/null || true
echo
echo "Long text in both big fields, the window inactive:"
python3 scripts/compare_regions.py "$out/linux-long.png" "$out/windows-long.png"
