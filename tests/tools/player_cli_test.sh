#!/bin/sh
# Runs the real VespraPlayer as a user would: a missing, a corrupt and a newer-version file each show
# their message (headless: one line on standard error) and exit with code 0; the example program runs
# and exits with 0; no scratch file is left beside the player.
# Usage: player_cli_test.sh BIN_DIR SOURCE_DIR   (BIN_DIR holds VespraPlayer and vsxasm)
set -u
bin=$1
src=$2
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vespra cli.XXXXXX")   # a blank in the path, on purpose
trap 'rm -rf "$tmp"' EXIT
export VESPRA_HEADLESS=1
failures=0

# expect NAME EXPECTED_STDERR ARGS...: runs the player and compares exit code and standard error.
expect() {
  name=$1
  want=$2
  shift 2
  "$bin/VespraPlayer" "$@" >"$tmp/out" 2>"$tmp/err"
  code=$?
  got=$(cat "$tmp/err")
  if [ "$code" -ne 0 ] || [ "$got" != "$want" ]; then
    echo "FAIL $name: exit $code, stderr: $got (wanted: $want)"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

"$bin/vsxasm" "$src/examples/hello.vsa" -o "$tmp/hello.vsx" || { echo "FAIL: cannot assemble the example"; exit 1; }

# A corrupt copy: one bit of the packed body flipped.
cp "$tmp/hello.vsx" "$tmp/corrupt.vsx"
byte=$(od -An -tu1 -j24 -N1 "$tmp/corrupt.vsx" | tr -d ' ')
printf "\\$(printf %o $((byte ^ 4)))" | dd of="$tmp/corrupt.vsx" bs=1 seek=24 conv=notrunc 2>/dev/null

# A file from a newer format version.
printf '.magic "VSXv1.10"\n.code\nend\n' >"$tmp/newer.vsa"
"$bin/vsxasm" "$tmp/newer.vsa" -o "$tmp/newer.vsx" || { echo "FAIL: cannot assemble newer.vsa"; exit 1; }

expect "missing file" "Vespra Player: The executable $tmp/missing.vsx could not be found" "$tmp/missing.vsx"
expect "corrupt file" "Vespra Player: The executable $tmp/corrupt.vsx is corrupted" "$tmp/corrupt.vsx"
expect "newer version" "Vespra Player: The executable $tmp/newer.vsx requires a newer version of Vespra Player" "$tmp/newer.vsx"
expect "no file named" "Vespra Player: Vespra Player did not find a valid executable"
expect "/debug, no file" "Vespra Player: Vespra Player did not find a valid executable" /DEBUG
expect "example program" "" "$tmp/hello.vsx" some arguments

if [ -e "$bin/furthur" ]; then
  echo "FAIL: a scratch file was left in $bin"
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ]
