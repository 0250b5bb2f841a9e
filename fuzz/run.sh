#!/usr/bin/env bash
# Builds the loader/interpreter fuzzer with clang in its own build directory and runs it for about a
# minute, seeded with the test and benchmark programs. Any crash, hang or sanitizer report fails.
#   fuzz/run.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build="$root/build-fuzz"
seconds=${1:-60}

launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
CC=clang CXX=clang++ cmake -S "$root/fuzz" -B "$build" -DCMAKE_BUILD_TYPE=Debug "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)" >/dev/null

corpus="$build/corpus"
seeds="$build/seeds"
mkdir -p "$corpus" "$seeds"
"$build/make_seeds" "$seeds" fuzz/seeds/*.vsa bench/programs/*.vsa

export VESPRA_HEADLESS=1
export ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
"$build/loader_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=65536 \
  -print_final_stats=1 -artifact_prefix="$build/" "$corpus" "$seeds"
echo "fuzzing: no crash in ${seconds}s"

# The io parsers, briefly: list save files, XML texts and masked BMPs. Once per CI run: not again in the run that
# compares the interpreter's loops.
if [ "${VESPRA_FUZZ_COMPARE:-0}" = 1 ]; then
  exit 0
fi
io_seconds=${VESPRA_IO_FUZZ_SECONDS:-25}
for target in ll_file_fuzzer xml_fuzzer bmp_fuzzer; do
  mkdir -p "$build/corpus-$target"
  "$build/$target" -max_total_time="$io_seconds" -timeout=10 -rss_limit_mb=4096 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$build/$target-" "$build/corpus-$target" "fuzz/seeds/$target"
  echo "fuzzing $target: no crash in ${io_seconds}s"
done
