#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: a normal build, one
# with AddressSanitizer and UndefinedBehaviorSanitizer, the ring's tests on
# Debian 12's kernel, and the Windows build under Wine. Window tests get an Xvfb display when there is none. It ends
# with each build's count of test cases, the skipped ones by name.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test

if [ -z "${DISPLAY:-}" ]; then
  source scripts/xvfb.sh
  start_xvfb 1280x1024
  trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
fi
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1

jobs=$(nproc)
scripts/build.sh build -DTESSALINE_WERROR=ON
ctest --test-dir build --output-on-failure -j "$jobs" --output-junit test-results.xml
# The ring's tests again on Debian 12's kernel under qemu (about 80 s in
# software emulation; the kernel package comes from Debian's mirror).
scripts/test-on-kernel.sh build

scripts/build.sh build-asan -DTESSALINE_WERROR=ON -DTESSALINE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
ctest --test-dir build-asan --output-on-failure -j "$jobs" --output-junit test-results.xml

scripts/test-packages.sh

scripts/test-windows.sh

python3 scripts/test_summary.py normal=build/test-results.xml \
  sanitizer=build-asan/test-results.xml windows=build-windows/test-results.xml
