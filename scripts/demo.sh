#!/usr/bin/env bash
# Builds the player and runs the bundled examples: greeting, a console program that asks your name, and scene, a
# scene program that opens a window and animates. Without a display the scene runs under a private
# Xvfb with the headless capture on, and the script names the frames to open.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc 2>/dev/null || echo 2)"

build/bin/vsxasm examples/greeting.vsa -o build/greeting.vsx
build/bin/vsxasm examples/scene.vsa -o build/scene.vsx
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ "${VESPRA_HEADLESS:-}" != 1 ]; then
  echo "demo: a console window greets you and asks your name: type it and press Enter, then any key"
  build/bin/VespraPlayer build/greeting.vsx
  echo "demo: now a window opens with a spinning square and a bouncing ball; close it to end the demo"
  exec build/bin/VespraPlayer build/scene.vsx "$@"
fi

# No display: a private Xvfb on a display number it picks itself, stopped by its PID afterwards.
frames="$(pwd)/build/demo-frames"
rm -rf "$frames"
number=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$number" >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; rm -f "$number"' EXIT
for _ in $(seq 100); do [ -s "$number" ] && break; sleep 0.1; done
display=$(tr -dc 0-9 <"$number")
[ -n "$display" ] || { echo "demo: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display" VESPRA_HEADLESS=1

# The greeting, answered by xdotool as a user would type: a name, Enter, then a key to end it. Every
# 20th frame is captured, its text screen beside it; the program ends by itself after the key.
(xdotool search --sync --name '^Vespra greeting$' windowfocus --sync >/dev/null 2>&1
 sleep 1; xdotool type --delay 80 'Ada'; xdotool key Return; sleep 1.5; xdotool key space) &
typist=$!
VESPRA_CAPTURE="$frames/greeting" VESPRA_CAPTURE_FRAMES="$(seq -s, 20 20 6000)" VESPRA_EXIT_AFTER_FRAME=6000 \
  build/bin/VespraPlayer build/greeting.vsx
wait "$typist"
last=$(ls "$frames/greeting"/*.txt | tail -1)
echo "demo: the greeting ran under Xvfb and xdotool typed \"Ada\". Its last captured text screen, $last:"
sed -n 1,4p "$last" | sed 's/ *$//; s/^/    /'
echo "demo: the same frame as a picture: ${last%.txt}.png"

VESPRA_CAPTURE="$frames" VESPRA_CAPTURE_FRAMES=30,60,120 VESPRA_EXIT_AFTER_FRAME=120 build/bin/VespraPlayer build/scene.vsx
echo "demo: no display here, so the scene ran under Xvfb for 120 frames."
echo "demo: open $frames/frame-000030.png, frame-000060.png and frame-000120.png to see three of them:"
echo "demo: a shaded square turning about the centre, a white ball and a yellow curve that sways."
