#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz/, then runs each for a bounded time
# from a scratch copy of its seed corpus (tests/fuzz/corpus/<name>/ for the
# target <name>_fuzz), so the
# committed corpus does not grow. Exits non-zero when a target crashes, hangs,
# runs out of memory or a sanitizer reports; the input that did it is kept in
# build-fuzz/artifacts/.
#
#   scripts/run-fuzz.sh                     every target, 30 s each
#   FUZZ_SECONDS=600 scripts/run-fuzz.sh    longer runs
#   scripts/run-fuzz.sh narrowphase_fuzz    one target
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-30}
build_dir=build-fuzz

# clang and its fuzzer runtime, which is packaged per clang version.
./scripts/ensure-packages.sh clang
major=$(clang++ -dumpversion | cut -d. -f1)
./scripts/ensure-packages.sh "libclang-rt-${major}-dev"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in tests/fuzz/*_fuzz.cpp; do
    targets+=("$(basename "$f" .cpp)")
  done
fi

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DKX_SANITIZE=ON -DKX_BUILD_FUZZ=ON -DKX_BUILD_DEMO=OFF -DKX_BUILD_BENCH=OFF \
      "-DKX_WERROR=${KX_WERROR:-OFF}" >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target "${targets[@]}"

artifacts="$build_dir/artifacts"
mkdir -p "$artifacts"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
status=0
for t in "${targets[@]}"; do
  work=$(mktemp -d "$build_dir/corpus-$t.XXXXXX")
  cp -r "tests/fuzz/corpus/${t%_fuzz}/." "$work/"
  echo "== $t: ${seconds} s from $(ls "$work" | wc -l) seed inputs"
  if ! "$build_dir/tests/fuzz/$t" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$artifacts/$t-" "$work" 2>"$build_dir/$t.log"; then
    tail -n 60 "$build_dir/$t.log"
    echo "$t: FAILED (input kept under $artifacts/, log $build_dir/$t.log)"
    status=1
  else
    grep -E "^stat::(number_of_executed_units|new_units_added)" "$build_dir/$t.log" || true
    echo "$t: ok"
  fi
  rm -rf "$work"
done
exit $status
