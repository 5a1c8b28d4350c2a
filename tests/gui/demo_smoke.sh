#!/usr/bin/env bash
# Smoke test of the demo in a private X server: the window opens at 640x480
# with the demo's title and a stencil buffer, clears to the 0.7 grey, takes
# camera keys, toggles the profile overlay with 'h' (when the program runs a
# physics world, which it shows by printing its scene number), and ends with
# status 0 on 'q'.
#
# usage: demo_smoke.sh DEMO_EXECUTABLE ARTEFACT_DIR
# Exit status 77 (skipped) when Xvfb, xdotool or ImageMagick are missing.

set -u

demo=$1
out=$2
. "$(dirname "$0")/xvfb_session.sh"
session_require_tools

session_start "$demo"
geometry=$(xdotool getwindowgeometry "$window")
echo "$geometry" | grep -q 'Geometry: 640x480' || fail "window geometry is not 640x480: $geometry"
grep -q 'no stencil buffer' "$out/demo.log" && fail "the window has no stencil buffer"

# Red channel (0..255) of one pixel of the last capture.
pixel() { convert "$last_shot" -format "%[fx:int(255*p{$1,$2}.r+0.5)]" info:; }
near() { [ "$1" -ge $(($2 - $3)) ] && [ "$1" -le $(($2 + $3)) ]; }

# The window is mapped before its first frame: poll until the top-right
# corner, which the scene leaves free, shows the clear colour (0.7 * 255).
until_time=$(deadline 20)
while :; do
	kill -0 "$demo_pid" 2>/dev/null || fail "the demo ended while starting"
	capture first-frame
	corner=$(pixel 635 5)
	near "$corner" 178 2 && break
	before "$until_time" || fail "the clear colour never appeared (top-right pixel $corner, expected 178)"
	sleep 0.2
done
size=$(convert "$last_shot" -format '%wx%h' info:)
[ "$size" = 640x480 ] || fail "capture is $size, not 640x480"

# Number of pixels of the last capture inside WxH+X+Y whose channels are all at least 240.
bright_pixels() {
	convert "$last_shot" -crop "$1" +repage -channel RGB -threshold 94% -separate -evaluate-sequence min \
		-format '%[fx:int(mean*w*h+0.5)]' info:
}

has_world=0
grep -q '^current_demo = ' "$out/demo.log" && has_world=1

for key in l r f b z x Left Up Right Down Prior Next; do
	xdotool key "$key"
done
sleep 0.3
kill -0 "$demo_pid" 2>/dev/null || fail "the demo ended after the camera keys"
capture after-camera-keys
corner=$(pixel 635 5)
near "$corner" 178 2 || fail "clear colour lost after the camera keys (top-right pixel $corner)"

# The profile overlay: white text in the top-left band, gone after 'h' and
# back after a second 'h'.
overlay_band=560x120+10+0
if [ "$has_world" = 1 ]; then
	capture overlay-on
	text_before=$(bright_pixels "$overlay_band")
	xdotool key h
	sleep 0.5
	capture overlay-off
	text_hidden=$(bright_pixels "$overlay_band")
	xdotool key h
	sleep 0.5
	capture overlay-on-again
	text_again=$(bright_pixels "$overlay_band")
	echo "overlay text pixels: $text_before shown, $text_hidden hidden, $text_again shown again"
	[ "$text_before" -ge 300 ] || fail "no profile text in the overlay band ($text_before bright pixels)"
	[ "$text_hidden" -le $((text_before / 10)) ] || fail "profile text still shown after 'h' ($text_hidden bright pixels)"
	[ "$text_again" -ge 300 ] || fail "profile text did not come back after a second 'h' ($text_again bright pixels)"
else
	echo "note: the demo runs no physics world (it printed no scene number): overlay check skipped"
	xdotool key h
fi

session_quit
echo "PASS: window, clear colour, keys and exit checked (captures in $out)"
exit 0
