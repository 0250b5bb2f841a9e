#!/usr/bin/env bash
# Times each interpreter kernel against the same algorithm in Lua 5.4 and prints the ratio
# (Vespra time / Lua time: below 1 is faster than Lua). Each side runs RUNS times (default 5); the
# median processor time counts.
#   bench/run.sh [kernel...]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build="$root/build-bench"
runs=${RUNS:-5}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVESPRA_STUDIO=OFF -DVESPRA_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)" --target vsa_bench >/dev/null

lua=$(command -v lua5.4 || command -v lua || true)
if [ -z "$lua" ]; then
  echo "lua5.4 is not installed" >&2
  exit 1
fi

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

kernels=("$@")
if [ ${#kernels[@]} -eq 0 ]; then
  kernels=(int_loop fib float_loop string_concat native_calls)
fi

printf "%-16s %12s %12s %8s\n" kernel "vespra (s)" "lua (s)" ratio
for k in "${kernels[@]}"; do
  v=$(for _ in $(seq "$runs"); do "$build/bin/vsa_bench" "bench/programs/$k.vsa" 2>/dev/null; done | median)
  l=$(for _ in $(seq "$runs"); do "$lua" bench/lua/timed.lua "bench/lua/$k.lua" 2>/dev/null; done | median)
  printf "%-16s %12.4f %12.4f %8.2f\n" "$k" "$v" "$l" "$(awk -v a="$v" -v b="$l" 'BEGIN { print (b > 0 ? a / b : 0) }')"
done
