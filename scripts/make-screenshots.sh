#!/usr/bin/env bash
# Regenerates the scene screenshots in docs/: runs the real demo in a private
# X server, steps through the scenes with ']' and captures the window of
# several of them after a number of frames, with the profile overlay hidden.
#
# usage: scripts/make-screenshots.sh [DEMO_EXECUTABLE]
# Without an argument it uses build/HfFluidDemo, building it first if needed.
# Installs xvfb, xdotool and imagemagick when they are missing.

set -u

root=$(cd "$(dirname "$0")/.." && pwd)
demo=${1:-$root/build/HfFluidDemo}

"$root/scripts/ensure-packages.sh" xvfb xdotool imagemagick || exit 1
if [ ! -x "$demo" ]; then
	cmake -S "$root" -B "$root/build" -G Ninja >/dev/null || exit 1
	ninja -C "$root/build" HfFluidDemo || exit 1
	demo=$root/build/HfFluidDemo
fi

# Scene index, frames to run before the capture, file name.
shots=(
	"0 20 scene-00-floatyness"
	"1 120 scene-01-bowl"
	"2 420 scene-02-fill-pool"
	"4 90 scene-04-wave"
	"6 150 scene-06-fill"
	"8 60 scene-08-block-wave"
	"9 120 scene-09-ground"
)

out=$(mktemp -d)
. "$root/tests/gui/xvfb_session.sh"
session_require_tools
session_start "$demo"
mkdir -p "$root/docs"

wait_for_log '^volume = ' 1 30
key h
current=0
for entry in "${shots[@]}"; do
	read -r scene frames name <<<"$entry"
	while [ "$current" -lt "$scene" ]; do
		resets=$(log_count '^current_demo = ')
		key bracketright
		wait_for_log '^current_demo = ' $((resets + 1)) 20
		current=$((current + 1))
	done
	wait_for_log '^volume = ' $(($(log_count '^volume = ') + frames)) 60
	capture "$name"
	cp "$last_shot" "$root/docs/$name.png"
	echo "docs/$name.png"
done

session_quit
rm -rf "$out"
