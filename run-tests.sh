#!/usr/bin/env bash
# Builds the project and runs every test (unit, GUI under a private Xvfb).
#   ./run-tests.sh              build in build/ and run all tests
#   ./run-tests.sh --sanitize   build in build-asan/ with AddressSanitizer and
#                               UndefinedBehaviorSanitizer and run the tests again
# KX_WERROR=ON in the environment makes compiler warnings errors (CI sets it).
set -euo pipefail
cd "$(dirname "$0")"

build_dir=build
cmake_args=(-DKX_ASSERTS=ON "-DKX_WERROR=${KX_WERROR:-OFF}")
ctest_args=()
if [ "${1:-}" = "--sanitize" ]; then
  build_dir=build-asan
  cmake_args+=(-DKX_SANITIZE=ON -DKX_BUILD_BENCH=OFF)
  # Mesa's software renderer keeps allocations alive until exit, which the leak
  # checker would report as ours; the window tests run in the plain build.
  ctest_args+=(-LE gui)
fi

./scripts/ensure-packages.sh xvfb xdotool imagemagick

jobs=$(nproc)
cmake -S . -B "$build_dir" -G Ninja "${cmake_args[@]}" >/dev/null
cmake --build "$build_dir" -j "$jobs"
ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" "${ctest_args[@]}"
