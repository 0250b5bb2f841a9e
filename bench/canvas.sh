#!/usr/bin/env bash
# The drawing canvas: a script drawing 100,000 lines and 10,000 filled circles on a 1024 x 1024
# texture (bench/canvas/draw.vsa, its calls included) against the same figures and algorithms in plain
# C++ (bench/canvas/plain_canvas.cpp). Both print processor seconds; the median of RUNS (default 5)
# counts. Both sides' checksums of the finished image must agree, or the figures are not the same.
#   bench/canvas.sh        (BUILD_DIR, default build-bench)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build="${BUILD_DIR:-$root/build-bench}"
runs=${RUNS:-5}

[ -n "${BUILD_DIR:-}" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVESPRA_STUDIO=OFF -DVESPRA_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target vsa_bench plain_canvas >/dev/null

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
log=$(mktemp)
trap 'rm -f "$log"' EXIT

script=$(for _ in $(seq "$runs"); do "$build/bin/vsa_bench" bench/canvas/draw.vsa 2>"$log"; done | median)
script_sum=$(sed -n 's/^global 0: \(-\?[0-9]*\).*/\1/p' "$log")
plain=$(for _ in $(seq "$runs"); do "$build/bin/plain_canvas" 2>"$log"; done | median)
plain_sum=$(sed -n 's/^checksum //p' "$log")
if [ "$script_sum" != "$plain_sum" ]; then
  echo "the images differ: script checksum $script_sum, plain $plain_sum" >&2
  exit 1
fi
printf "%-28s %10s %10s %8s\n" benchmark "script(s)" "plain(s)" ratio
printf "%-28s %10s %10s %8s\n" "100k lines + 10k circles" "$script" "$plain" \
  "$(awk -v a="$script" -v b="$plain" 'BEGIN { printf "%.2f", a / b }')"
