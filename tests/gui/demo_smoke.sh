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

for tool in Xvfb xdotool import convert; do
	if ! command -v "$tool" >/dev/null 2>&1; then
		echo "SKIP: '$tool' is not installed (needs the xvfb, xdotool and imagemagick packages)"
		exit 77
	fi
done

mkdir -p "$out"
rm -f "$out"/*.png "$out"/display "$out"/demo.log "$out"/xvfb.log
: >"$out/demo.log"

xvfb_pid=
demo_pid=

stop() {
	if [ -n "$demo_pid" ] && kill -0 "$demo_pid" 2>/dev/null; then
		kill "$demo_pid" 2>/dev/null
		wait "$demo_pid" 2>/dev/null
	fi
	if [ -n "$xvfb_pid" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
		kill "$xvfb_pid" 2>/dev/null
		wait "$xvfb_pid" 2>/dev/null
	fi
}
trap stop EXIT

fail() {
	echo "FAIL: $*"
	echo "--- demo output ($out/demo.log) ---"
	tail -n 20 "$out/demo.log"
	exit 1
}

# Seconds since the epoch with fractions, for deadlines.
now() { date +%s.%N; }
before() { awk -v a="$(now)" -v b="$1" 'BEGIN { exit !(a < b) }'; }
deadline() { awk -v a="$(now)" -v s="$1" 'BEGIN { printf "%.3f", a + s }'; }

# A private server on a free display; it writes the display number to fd 3.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$out/display" </dev/null >"$out/xvfb.log" 2>&1 &
xvfb_pid=$!
until_time=$(deadline 10)
until grep -q '^[0-9][0-9]*$' "$out/display" 2>/dev/null; do
	kill -0 "$xvfb_pid" 2>/dev/null || { cat "$out/xvfb.log"; fail "Xvfb did not start"; }
	before "$until_time" || fail "Xvfb did not report a display within 10 s"
	sleep 0.05
done
export DISPLAY=":$(cat "$out/display")"

# 'q' ends the process without clean-up, leaving the GL driver's buffers
# allocated: leak checking of a sanitizer build is off for this run.
(cd "$out" && exec env LIBGL_ALWAYS_SOFTWARE=1 ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
	"$demo" </dev/null >"$out/demo.log" 2>&1) &
demo_pid=$!

window=
until_time=$(deadline 20)
while [ -z "$window" ]; do
	kill -0 "$demo_pid" 2>/dev/null || fail "the demo ended before its window appeared"
	before "$until_time" || fail "no window titled 'Quokka Physics Demo. ...' within 20 s"
	window=$(xdotool search --onlyvisible --name '^Quokka Physics Demo\. ' 2>/dev/null | head -n 1)
	[ -n "$window" ] || sleep 0.1
done

geometry=$(xdotool getwindowgeometry "$window")
echo "$geometry" | grep -q 'Geometry: 640x480' || fail "window geometry is not 640x480: $geometry"
grep -q 'no stencil buffer' "$out/demo.log" && fail "the window has no stencil buffer"

xdotool mousemove --window "$window" 320 240
xdotool windowfocus --sync "$window"

shot=0
capture() {
	shot=$((shot + 1))
	last_shot="$out/$(printf '%02d' "$shot")-$1.png"
	import -window "$window" "$last_shot" || fail "screen capture failed"
}
# Red channel (0..255) of one pixel of the last capture.
pixel() { convert "$last_shot" -format "%[fx:int(255*p{$1,$2}.r+0.5)]" info:; }
# Number of pixels of the last capture inside WxH+X+Y whose channels are all at least 240.
bright_pixels() {
	convert "$last_shot" -crop "$1" +repage -channel RGB -threshold 94% -separate -evaluate-sequence min \
		-format '%[fx:int(mean*w*h+0.5)]' info:
}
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

xdotool key q
until_time=$(deadline 10)
while kill -0 "$demo_pid" 2>/dev/null; do
	before "$until_time" || fail "the demo did not end within 10 s of 'q'"
	sleep 0.05
done
wait "$demo_pid"
status=$?
demo_pid=
[ "$status" = 0 ] || fail "exit status $status after 'q', expected 0"

echo "PASS: window, clear colour, keys and exit checked (captures in $out)"
exit 0
