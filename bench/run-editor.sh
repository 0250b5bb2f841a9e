#!/usr/bin/env bash
# The editor benchmarks: paint planning in the core (keystroke re-plan and
# page scrolling on 100,000 lines, goal under 2 ms CPU per keystroke) and page
# scrolling in the Qt widget next to QPlainTextEdit (goal: as fast).
#   bench/run-editor.sh [benchmark filter]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build="$root/build-bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVESPRA_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target editor_bench studio_bench >/dev/null
filter=${1:-.}
nice -n 10 "$build/bin/editor_bench" --benchmark_filter="$filter"
QT_QPA_PLATFORM=offscreen nice -n 10 "$build/bin/studio_bench" --benchmark_filter="$filter"
