#!/usr/bin/env bash
# Builds everything and runs every test: the release build, the core tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer, and a bounded fuzzing run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)
# A compiler cache only speeds up repeated builds; the results are the same without it.
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

bash scripts/install-deps.sh

echo "== release build and tests"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" >/dev/null
cmake --build build -j"$jobs"
(cd build && ctest -j"$jobs" --output-on-failure --timeout 600)

echo "== core tests under ASan + UBSan"
cmake -S . -B build-asan "${launcher[@]}" -DCMAKE_BUILD_TYPE=Debug -DVESPRA_SANITIZE=ON -DVESPRA_BENCH=OFF \
  -DVESPRA_STUDIO=OFF >/dev/null
cmake --build build-asan -j"$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=0 ctest -j"$jobs" -L 'core|io' --output-on-failure --timeout 900)

echo "== program tests with the portable (switch) dispatch"
cmake -S . -B build-switch "${launcher[@]}" -DCMAKE_BUILD_TYPE=Release -DVESPRA_SWITCH_DISPATCH=ON -DVESPRA_BENCH=OFF \
  -DVESPRA_STUDIO=OFF >/dev/null
cmake --build build-switch -j"$jobs" --target program_tests
VESPRA_HEADLESS=1 build-switch/bin/program_tests --gtest_brief=1

if [ -x fuzz/run.sh ]; then
  echo "== fuzzing the loader and interpreter"
  bash fuzz/run.sh 40
  echo "== fuzzing: the fast loop against the plain loop"
  VESPRA_FUZZ_COMPARE=1 bash fuzz/run.sh 30
fi
echo "== all tests passed"
