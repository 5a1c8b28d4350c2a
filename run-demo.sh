#!/usr/bin/env bash
# Builds the demo in build/ and starts it. Arguments are passed to the program.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/ensure-packages.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target HfFluidDemo -j "$(nproc)"

if [ -z "${DISPLAY:-}" ]; then
  cat >&2 <<'TXT'
No display is available (DISPLAY is not set), so the demo window cannot open.
Run it under a virtual display instead:
    apt-get install -y xvfb        # as root, or with sudo
    xvfb-run -a -s "-screen 0 1280x1024x24" ./build/HfFluidDemo
TXT
  exit 1
fi
exec ./build/HfFluidDemo "$@"
