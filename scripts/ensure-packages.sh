#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that are
# missing: a blanket install would upgrade Mesa and change what the GUI tests render with.
set -euo pipefail

packages=(build-essential cmake ninja-build pkg-config libgtest-dev libbenchmark-dev
          freeglut3-dev libglu1-mesa-dev libgl1-mesa-dri "$@")

missing=()
for p in "${packages[@]}"; do
  if [ "$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null)" != "installed" ]; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
