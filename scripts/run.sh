#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build
scripts/build.sh build
if [ ! -x build/ui/tessaline ]; then
  echo "run.sh: the build finished without build/ui/tessaline; see the build output above." >&2
  exit 1
fi
exec build/ui/tessaline
