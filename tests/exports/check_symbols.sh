#!/usr/bin/env bash
# The shared library's dynamic symbol table holds exactly the names of the export map: no C++ names.
set -euo pipefail
lib=$1
map=$2
expected=$(sed -n '/global:/,/local:/p' "$map" | grep -oE '^[[:space:]]*[A-Za-z_][A-Za-z0-9_]*;' | tr -d ' ;' | sort)
actual=$(nm -D --defined-only "$lib" | awk '{print $3}' | sort)
if [ "$expected" != "$actual" ]; then
  echo "exported names differ from $map"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
if nm -D --defined-only "$lib" | awk '{print $3}' | grep -q '^_Z'; then
  echo "C++ names are exported"
  exit 1
fi
echo "exports ok: $(echo "$actual" | tr '\n' ' ')"
