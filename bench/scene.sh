#!/usr/bin/env bash
# Frame time of a scene program drawing N coloured quads per frame through the immediate drawing API
# (bench/scene/quads.vsa on the player) against a plain C++ program making the same GL calls in the
# same window set-up (bench/scene/plain_quads.cpp). Each side runs F and 3F frames; the difference
# divided by 2F is the time of one frame, free of start-up. Vertical sync is off on both sides.
# Without a display both run under a private Xvfb (Mesa llvmpipe).
#   bench/scene.sh [N ...]   (default N = 1000 10000; F = FRAMES, default 40; RUNS, default 3;
#                            BUILD_DIR, default build-bench; SCENE=sprites times N moving sprites
#                            against bench/scene/plain_sprites.cpp instead)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build="${BUILD_DIR:-$root/build-bench}"
frames=${FRAMES:-40}
scene=${SCENE:-quads}
runs=${RUNS:-3}

# A build directory of your own (BUILD_DIR) keeps its settings; the default one is configured here.
[ -n "${BUILD_DIR:-}" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVESPRA_STUDIO=OFF -DVESPRA_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target VespraPlayer vsxasm "plain_$scene" >/dev/null
"$build/bin/vsxasm" "bench/scene/$scene.vsa" -o "$build/$scene.vsx"

if [ -z "${DISPLAY:-}" ]; then
  number=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$number" >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill "$xvfb" 2>/dev/null || true; rm -f "$number"' EXIT
  for _ in $(seq 100); do [ -s "$number" ] && break; sleep 0.1; done
  export DISPLAY=":$(tr -dc 0-9 <"$number")"
fi
export VESPRA_HEADLESS=1

seconds() { local t0 t1; t0=$(date +%s.%N); "$@" >/dev/null 2>&1; t1=$(date +%s.%N); awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
player() { VESPRA_EXIT_AFTER_FRAME=$2 "$build/bin/VespraPlayer" "$build/$scene.vsx" "$1"; }
plain() { "$build/bin/plain_$scene" "$1" "$2"; }
# Milliseconds per frame: (time of 3F frames - time of F frames) / 2F, each time the median of RUNS.
frame_ms() {
  local short long
  short=$(for _ in $(seq "$runs"); do seconds "$1" "$2" "$frames"; done | median)
  long=$(for _ in $(seq "$runs"); do seconds "$1" "$2" $((3 * frames)); done | median)
  awk -v s="$short" -v l="$long" -v f="$frames" 'BEGIN { printf "%.3f", (l - s) * 1000 / (2 * f) }'
}

sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(1000 10000)
printf "%-8s %14s %14s %8s\n" N "player (ms)" "plain (ms)" ratio
for n in "${sizes[@]}"; do
  p=$(frame_ms player "$n")
  c=$(frame_ms plain "$n")
  printf "%-8s %14s %14s %8.2f\n" "$n" "$p" "$c" "$(awk -v a="$p" -v b="$c" 'BEGIN { print (b > 0 ? a / b : 0) }')"
done
