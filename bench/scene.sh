#!/usr/bin/env bash
# Frame time of a scene program drawing N coloured quads per frame through the immediate drawing API
# (bench/scene/quads.vsa on the player) against a plain C++ program making the same GL calls in the
# same window set-up (bench/scene/plain_quads.cpp). Each side runs F and 3F frames; the difference
# divided by 2F is the time of one frame, free of start-up. Times are processor times (user + system,
# all threads, Mesa's rasteriser threads included), so other load on the machine counts little.
# Vertical sync is off on both sides. Without a display both run under a private Xvfb (Mesa llvmpipe).
#   bench/scene.sh [N ...]   (default N = 1000 10000; F = FRAMES, default 60; RUNS, default 5;
#                            BUILD_DIR, default build-bench; SCENE=sprites times N moving sprites
#                            against bench/scene/plain_sprites.cpp instead, SCENE=lit3d N lit 3D
#                            entities against bench/scene/plain_lit3d.cpp, SCENE=texts N text
#                            entities of 20 characters against bench/scene/plain_texts.cpp)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build="${BUILD_DIR:-$root/build-bench}"
frames=${FRAMES:-60}
scene=${SCENE:-quads}
runs=${RUNS:-5}

# A build directory of your own (BUILD_DIR) keeps its settings; the default one is configured here.
[ -n "${BUILD_DIR:-}" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVESPRA_STUDIO=OFF -DVESPRA_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target VespraPlayer vsxasm "plain_$scene" >/dev/null
"$build/bin/vsxasm" "bench/scene/$scene.vsa" -o "$build/$scene.vsx"

timing=$(mktemp)
trap 'rm -f "$timing"' EXIT
if [ -z "${DISPLAY:-}" ]; then
  number=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$number" >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill "$xvfb" 2>/dev/null || true; rm -f "$number" "$timing"' EXIT
  for _ in $(seq 100); do [ -s "$number" ] && break; sleep 0.1; done
  export DISPLAY=":$(tr -dc 0-9 <"$number")"
fi
export VESPRA_HEADLESS=1

seconds() { /usr/bin/time -f '%U %S' -o "$timing" "$@" >/dev/null 2>&1; awk '{ print $1 + $2 }' "$timing"; }
least() { sort -g | head -1; }
# The command that draws N quads (or sprites) per frame for F frames.
player() { echo env VESPRA_EXIT_AFTER_FRAME="$2" "$build/bin/VespraPlayer" "$build/$scene.vsx" "$1"; }
plain() { echo "$build/bin/plain_$scene" "$1" "$2"; }
# Milliseconds per frame: (time of 3F frames - time of F frames) / 2F, each time the least of RUNS: Mesa's
# per-frame memory churn makes single runs vary widely with the machine's load. The two sides take
# turns, run by run, so both meet the same conditions.
per_frame() { awk -v s="$1" -v l="$2" -v f="$frames" 'BEGIN { printf "%.3f", (l - s) * 1000 / (2 * f) }'; }
measure() {
  local n=$1 r ps=() pl=() cs=() cl=()
  for r in $(seq "$runs"); do
    ps+=("$(seconds $(player "$n" "$frames"))")
    cs+=("$(seconds $(plain "$n" "$frames"))")
    pl+=("$(seconds $(player "$n" $((3 * frames))))")
    cl+=("$(seconds $(plain "$n" $((3 * frames))))")
  done
  p=$(per_frame "$(printf '%s\n' "${ps[@]}" | least)" "$(printf '%s\n' "${pl[@]}" | least)")
  c=$(per_frame "$(printf '%s\n' "${cs[@]}" | least)" "$(printf '%s\n' "${cl[@]}" | least)")
}

sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(1000 10000)
printf "%-8s %14s %14s %8s\n" N "player (ms)" "plain (ms)" ratio
for n in "${sizes[@]}"; do
  measure "$n"
  printf "%-8s %14s %14s %8.2f\n" "$n" "$p" "$c" "$(awk -v a="$p" -v b="$c" 'BEGIN { print (b > 0 ? a / b : 0) }')"
done
