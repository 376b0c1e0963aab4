#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build
scripts/build.sh build
if [ -x build/ui/tessaline ]; then
  exec build/ui/tessaline
fi
echo "Built. The window is not part of this build yet."
