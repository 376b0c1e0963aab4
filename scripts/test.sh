#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: a normal build, one
# with AddressSanitizer and UndefinedBehaviorSanitizer, and the Windows build
# under Wine. Window tests get an Xvfb display when there is none.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test

if [ -z "${DISPLAY:-}" ]; then
  display=:$((90 + RANDOM % 400))
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
  export DISPLAY=$display
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
fi
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1

jobs=$(nproc)
scripts/build.sh build -DTESSALINE_WERROR=ON
ctest --test-dir build --output-on-failure -j "$jobs"

scripts/build.sh build-asan -DTESSALINE_WERROR=ON -DTESSALINE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
ctest --test-dir build-asan --output-on-failure -j "$jobs"

if [ -x scripts/test-windows.sh ]; then
  scripts/test-windows.sh
fi
