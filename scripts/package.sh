#!/usr/bin/env bash
# Builds every package into dist/: the Debian package from a Release build in
# build-package/, and the Windows setup program and zip from build-windows/.
# Usage: scripts/package.sh [deb|windows]   (default: both)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh package
what=${1:-all}
mkdir -p dist

if [ "$what" != windows ]; then
  scripts/build.sh build-package -DCMAKE_BUILD_TYPE=Release -DTESSALINE_WERROR=ON
  rm -rf build-package/packages
  (cd build-package && cpack -B packages >/dev/null)
  cp build-package/packages/*.deb dist/
fi
if [ "$what" != deb ]; then
  scripts/build.sh build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DTESSALINE_WERROR=ON
  rm -rf build-windows/packages
  cmake --build build-windows --target windows_packages >/dev/null
  cp build-windows/packages/* dist/
fi
ls -l dist
