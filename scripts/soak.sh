#!/usr/bin/env bash
# The full-length soak: every scene for 3000 frames, and the run through all
# twelve scenes twice (300 frames a visit), in the sanitizer build (build-asan,
# as ./run-tests.sh --sanitize makes it). CI runs the same tests shorter.
#   scripts/soak.sh            3000 frames
#   scripts/soak.sh 10000      another length
set -euo pipefail
cd "$(dirname "$0")/.."
frames=${1:-3000}
./scripts/ensure-packages.sh
cmake -S . -B build-asan -G Ninja -DKX_SANITIZE=ON -DKX_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j "$(nproc)" --target hffluid-headless
KX_SOAK_FRAMES=$frames ctest --test-dir build-asan -L soak --output-on-failure -j "$(nproc)"
