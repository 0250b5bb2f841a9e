#!/usr/bin/env bash
# Times each texture filter on a 256 x 256 buffer against the same computation as a plain -O2 loop
# and prints the ratios (player / plain; the goal is at most 1.2). Medians of REPS runs (default 5).
#   bench/texture_effects.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
reps=${REPS:-5}
cmake --build "$build" -j2 --target native_bench >/dev/null
nice -n 10 "$build/bin/native_bench" --benchmark_filter='^Effect/' --benchmark_repetitions="$reps" \
  --benchmark_report_aggregates_only=true --benchmark_format=json 2>/dev/null | python3 -c '
import json, sys
rows = {}
for b in json.load(sys.stdin)["benchmarks"]:
    if b.get("aggregate_name") != "median":
        continue
    _, name, side = b["run_name"].split("/")
    rows.setdefault(name, {})[side] = b["cpu_time"]
print("%-16s %12s %12s %7s" % ("filter", "vespra(us)", "plain(us)", "ratio"))
worst = 0
for name, t in rows.items():
    r = t["vespra"] / t["plain"]
    worst = max(worst, r)
    print("%-16s %12.1f %12.1f %7.2f" % (name, t["vespra"], t["plain"], r))
print("worst ratio: %.2f" % worst)
'
