#!/usr/bin/env bash
# Cross-builds the program and its tests for 64-bit Windows with MinGW-w64,
# warnings as errors, and runs the engine, batch and platform tests under
# Wine with no display, and ends with the count of test cases, the skipped
# ones by name. Usage: scripts/test-windows.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test

dir=${1:-build-windows}
scripts/build.sh "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DTESSALINE_WERROR=ON

# A Wine prefix of the build's own, brought up to date before the tests start
# so that tests running side by side do not each try to create it, and one
# Wine server for the whole run, stopped at the end.
source scripts/wine-prefix.sh
unset DISPLAY WAYLAND_DISPLAY
trap stop_wine EXIT
use_wine_prefix "$PWD/$dir/wine-prefix"

ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" -R '^(engine|batch|platform)' \
  --output-junit test-results.xml

scripts/test-windows-packages.sh "$dir"
python3 scripts/test_summary.py windows="$dir/test-results.xml"
