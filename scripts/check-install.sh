#!/usr/bin/env bash
# Installs the engine from an existing build into a scratch prefix and builds and
# runs the example program against the installed package, as another project would.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
prefix="$PWD/$build_dir/install-check"
rm -rf "$prefix" "$build_dir/example"
cmake --install "$build_dir" --prefix "$prefix" >/dev/null

# The installed engine carries nothing of the demo: no scene builders or
# scripts, no scene host, no demo globals, no scene headers.
demo_symbols=$(nm -C --defined-only "$prefix"/lib*/libkx_*.a 2>/dev/null |
  grep -E ' (current_demo|g_azi_array|g_ele_array|g_cameraDistance_array|Init_[A-Za-z0-9]+|Run_[A-Za-z0-9]+|kxHfFluidSceneHost::)' || true)
if [ -n "$demo_symbols" ]; then
  echo "check-install: the installed engine libraries define demo symbols:" >&2
  echo "$demo_symbols" >&2
  exit 1
fi
if [ -d "$prefix/include/quokka/fluid/scenes" ] || [ -d "$prefix/include/quokka/app" ]; then
  echo "check-install: scene or demo headers were installed" >&2
  exit 1
fi
cmake -S examples/falling-box -B "$build_dir/example" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$build_dir/example"
"./$build_dir/example/falling-box"
