#!/usr/bin/env bash
# Runs clang-tidy with the committed .clang-tidy over every source of the
# tree, from a build's compile_commands.json. By default it configures
# build-tidy/ for this (nothing is compiled): assertions on, so that the
# analyzer reasons from the invariants they state, and no precompiled
# headers, which clang cannot read from a GCC build. Prints each finding
# (and any file clang-tidy could not process) once; exits 1 when there is any.
#   scripts/tidy.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/ensure-packages.sh clang-tidy

build_dir=${1:-build-tidy}
if [ ! -f "$build_dir/compile_commands.json" ]; then
  cmake -S . -B "$build_dir" -G Ninja -DKX_ASSERTS=ON -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON >/dev/null
fi
# The fluid solver's GCC-only vectoriser option means nothing to clang, which
# would stop at it.
sed -i 's/ -fvect-cost-model=dynamic//g' "$build_dir/compile_commands.json"
jobs=$(nproc)
[ "$jobs" -gt 6 ] && jobs=6

log=$(mktemp)
trap 'rm -f "$log"' EXIT
run-clang-tidy -p "$build_dir" -j "$jobs" -quiet \
  "^$PWD/(foundation|collision|dynamics|fluid|app|tools|bench|tests|examples)/" >"$log" 2>&1 || true
findings=$(sed 's/\x1b\[[0-9;]*m//g' "$log" | grep -E '(^/.*: (warning|error): |^error: )' |
  sed -e "s|^$PWD/||" -e 's|[^/]*/\.\./||g' | sort -u || true)
if [ -n "$findings" ]; then
  echo "$findings"
  echo "tidy: $(echo "$findings" | wc -l) findings"
  exit 1
fi
echo "tidy: no findings"
