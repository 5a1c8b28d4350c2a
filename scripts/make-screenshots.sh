#!/usr/bin/env bash
# Regenerates the screenshots in docs/: runs the real demo in a private X
# server once per shot, in the shot's scene and look, lets it run a number of
# frames, pauses it, hides the profile and captures the window (the status
# line stays: it names the scene and the look).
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

# File name, frames to run before the capture, the demo's options (scene,
# look, anything else the shot needs).
shots=(
	"scene-00-floatyness 20 --scene 0"
	"scene-01-bowl 120 --scene 1"
	"scene-02-fill-pool 420 --scene 2"
	"scene-04-wave 90 --scene 4"
	"scene-06-fill 150 --scene 6"
	"scene-08-block-wave 60 --scene 8"
	"scene-09-ground 120 --scene 9"
	"water-00-floatyness 40 --scene 0 --look water"
	"water-01-bowl 120 --scene 1 --look water"
	"water-04-wave 90 --scene 4 --look water"
	"water-09-ground 120 --scene 9 --look water"
	"water-11-moving-pour 240 --scene 11 --look water"
	"coupled-00-floatyness 900 --scene 0 --look water --coupling"
	"coupled-02-fill-pool 600 --scene 2 --coupling"
)

mkdir -p "$root/docs"
for entry in "${shots[@]}"; do
	read -r name frames options <<<"$entry"
	(
		out=$(mktemp -d)
		. "$root/tests/gui/xvfb_session.sh"
		session_require_tools
		# shellcheck disable=SC2086  # the options are meant to split
		session_start "$demo" --unpaced $options
		# One volume line per frame.
		wait_for_log '^volume = ' "$frames" 120
		key i h
		sleep 0.5
		capture "$name"
		cp "$last_shot" "$root/docs/$name.png"
		session_quit
		rm -rf "$out"
		echo "docs/$name.png"
	) || exit 1
done
