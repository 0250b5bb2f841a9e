#!/usr/bin/env bash
# Times each interpreter kernel against the same algorithm in Lua 5.4 and in LuaJIT with its JIT off
# (`luajit -joff`, the interpreter alone) and prints the ratios (Vespra time / Lua time: below 1 is
# faster). Each side runs RUNS times (default 5), taking turns; the median processor time counts (the
# best one with STAT=min), so that other work on the machine skews the figures less (it still does:
# compare ratios, not single runs).
#
# A kernel `name_b` (and `name_c`) is the algorithm of `name` shaped as a different compiler emits
# it; they compare against bench/lua/name.lua (bench/luajit/name.lua where LuaJIT needs its own form: no bit operators).
#   bench/run.sh [kernel...]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${VESPRA_BENCH_BUILD:-"$root/build-bench"}  # any Release build directory will do
runs=${RUNS:-5}

# A folder configured already keeps its options (it may be a developer's full build); a new one
# gets a Release build of the player alone.
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVESPRA_STUDIO=OFF -DVESPRA_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)" --target vsa_bench >/dev/null

lua=$(command -v lua5.4 || command -v lua || true)
if [ -z "$lua" ]; then
  echo "lua5.4 is not installed" >&2
  exit 1
fi
luajit=$(command -v luajit || true)

# STAT=min takes the best run instead of the median (steadier where the machine's speed shifts
# between levels while the runs go on).
if [ "${STAT:-median}" = min ]; then
  pick() { sort -g | head -1; }
else
  pick() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
fi
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "-" }'; }

# Class-library kernels: native code does the work; they stay out of the interpreter's median.
library=(heap_ops matrix_product hash_strings tree_ints)

kernels=("$@")
if [ ${#kernels[@]} -eq 0 ]; then
  for algorithm in int_loop float_loop fib native_calls string_concat vector_loop sieve string_slice dispatch; do
    kernels+=("$algorithm" "${algorithm}_b")
    [ ! -f "bench/programs/${algorithm}_c.vsa" ] || kernels+=("${algorithm}_c")
  done
  kernels+=("${library[@]}")
fi

printf "%-16s %10s %10s %10s %9s %9s\n" kernel "vespra(s)" "lua5.4(s)" "luajit(s)" "/lua5.4" "/luajit"
ratios=()
for k in "${kernels[@]}"; do
  algorithm=${k%_[bc]}
  jit_file="bench/luajit/$algorithm.lua"
  [ -f "$jit_file" ] || jit_file="bench/lua/$algorithm.lua"
  # The three take turns, so that a change in the machine's speed meets each of them alike.
  vs=() ls=() js=()
  for _ in $(seq "$runs"); do
    vs+=("$("$build/bin/vsa_bench" "bench/programs/$k.vsa" 2>/dev/null)")
    ls+=("$("$lua" bench/lua/timed.lua "bench/lua/$algorithm.lua" 2>/dev/null)")
    [ -z "$luajit" ] || js+=("$("$luajit" -joff bench/lua/timed.lua "$jit_file" 2>/dev/null)")
  done
  v=$(printf "%s\n" "${vs[@]}" | pick)
  l=$(printf "%s\n" "${ls[@]}" | pick)
  j=0
  [ -z "$luajit" ] || j=$(printf "%s\n" "${js[@]}" | pick)
  r=$(ratio "$v" "$l")
  [[ " ${library[*]} " == *" $k "* ]] || ratios+=("$r")
  printf "%-16s %10.4f %10.4f %10.4f %9s %9s\n" "$k" "$v" "$l" "$j" "$r" "$(ratio "$v" "$j")"
done
printf "median ratio to Lua 5.4: %s\n" "$(printf "%s\n" "${ratios[@]}" | median)"
