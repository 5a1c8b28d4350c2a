#!/usr/bin/env bash
# Installs the engine from an existing build into a scratch prefix and builds and
# runs the example program against the installed package, as another project would.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
prefix="$PWD/$build_dir/install-check"
rm -rf "$prefix" "$build_dir/example"
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
cmake -S examples/falling-box -B "$build_dir/example" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$build_dir/example"
"./$build_dir/example/falling-box"
