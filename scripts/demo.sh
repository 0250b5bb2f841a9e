#!/usr/bin/env bash
# Builds the player and runs the bundled example program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc 2>/dev/null || echo 2)"
if [ -x build/bin/vsxasm ] && [ -f examples/hello.vsa ]; then
  build/bin/vsxasm examples/hello.vsa -o build/hello.vsx
  exec build/bin/VespraPlayer build/hello.vsx "$@"
fi
exec build/bin/VespraPlayer "$@"
