#!/usr/bin/env bash
# Mouse picking and shooting in the real demo, in a private X server. The
# demo is made idle at once (no stepping) and then stepped frame by frame
# with 's', so that what the mouse does can be compared frame for frame:
#   - a left click on empty sky changes nothing, then and after a step;
#   - a right click on the sky launches a box along the ray (new pixels
#     in the sky around the click after a few steps);
#   - a left drag on the plain box of the last scene pulls it along to
#     where the pointer went, while stepping alone leaves it in place.
#
# usage: demo_picking.sh DEMO_EXECUTABLE ARTEFACT_DIR
# Exit status 77 (skipped) when Xvfb, xdotool or ImageMagick are missing.

set -u

demo=$1
out=$2
. "$(dirname "$0")/xvfb_session.sh"
session_require_tools

session_start "$demo" --unpaced
wait_for_log '^volume = ' 1 20
key i h  # idle, and no profile text over the scene
sleep 0.5

# Number of distinct colours of the last capture inside WxH+X+Y.
colours_in() { convert "$last_shot" -crop "$1" +repage -format '%k' info:; }
step() {
	for _ in $(seq "$1"); do key s; done
	sleep 0.3
}

sky=150x90+480+0  # top-right corner: nothing but sky in the first scene
sky_x=560
sky_y=45

# 1. A left click on empty sky.
capture before-sky-click
colours=$(colours_in "$sky")
[ "$colours" = 1 ] || fail "the sky corner is not empty at the start ($colours colours)"
before_click=$last_shot
xdotool mousemove --window "$window" "$sky_x" "$sky_y" click 1
sleep 0.3
capture after-sky-click
changed=$(pixels_differing "$before_click" "$last_shot")
[ "$changed" = 0 ] || fail "a click on empty sky changed $changed pixels"
step 1
capture sky-click-stepped
colours=$(colours_in "$sky")
[ "$colours" = 1 ] || fail "a click on empty sky put something into the sky ($colours colours)"

# 2. A right click there shoots a box along the ray through that pixel.
xdotool mousemove --window "$window" "$sky_x" "$sky_y" click 3
step 8
capture after-shot
colours=$(colours_in "$sky")
[ "$colours" -gt 1 ] || fail "no shot box in the sky after a right click"
echo "shot: $colours colours in the sky corner"

# 3. Drag the one plain box of the last scene (bodies of the other scenes
#    float: rays pass through buoyant shapes). Run the scene until the
#    box lies asleep on the ground beside the pool (400 frames), then look
#    at it from behind: the scene's camera sits on its target, the look-out
#    point over the near edge of the pool; 212 'x' move the eye 84.8 back
#    from it, two 'b' lower it by 10 degrees and 38 'r' turn it round by
#    190 degrees, to the far side of the box, looking back across it at the
#    pool. Then go idle again.
key i bracketleft
wait_for_log '^volume = ' $(($(log_count '^volume = ') + 400)) 60
camera_keys=()
for _ in $(seq 212); do camera_keys+=(x); done
camera_keys+=(b b)
for _ in $(seq 38); do camera_keys+=(r); done
xdotool key --delay 2 "${camera_keys[@]}"
key i
sleep 0.5

# "x y count" of the pixels of the last capture below row 290 coloured
# like a sleeping even-numbered body (its colour gets a green tint).
sleeping_box() {
	convert "$last_shot" -crop 640x190+0+290 +repage txt:- | awk -F'[ ,:()]+' '
		NR > 1 && $4 - $3 > 30 && $4 - $5 > 60 { n++; sx += $1; sy += $2 }
		END { if (n == 0) print "none"; else printf "%d %d %d\n", sx / n + 0.5, sy / n + 290.5, n }'
}
# Pixels that differ between two captures inside WxH+X+Y.
changed_in() {
	compare -metric AE "$1[$3]" "$2[$3]" null: 2>&1 | sed 's/ .*//'
}
box_area() { echo "40x40+$(($1 - 20))+$(($2 - 20))"; }

capture box-at-rest
at_rest=$last_shot
read -r bx by count <<<"$(sleeping_box)"
[ "$bx" != none ] && [ "${count:-0}" -ge 20 ] || fail "the box of the last scene is not in view"
tx=$bx
ty=$((by - 90))
echo "box: at ($bx, $by), $count pixels"

# Stepping alone leaves the sleeping box (and the ground round it) as it is.
step 20
capture box-stepped
stepped=$last_shot
[ "$(changed_in "$at_rest" "$stepped" "$(box_area "$bx" "$by")")" = 0 ] || fail "the box moved without being touched"
[ "$(changed_in "$at_rest" "$stepped" "$(box_area "$tx" "$ty")")" = 0 ] || fail "the ground above the box changed without a drag"

xdotool mousemove --window "$window" "$bx" "$by" mousedown 1
for k in 1 2 3 4 5 6; do
	xdotool mousemove --window "$window" "$bx" $((by - 15 * k))
done
step 40
capture after-drag
xdotool mouseup 1
left=$(changed_in "$stepped" "$last_shot" "$(box_area "$bx" "$by")")
arrived=$(changed_in "$stepped" "$last_shot" "$(box_area "$tx" "$ty")")
echo "drag: $left pixels changed where the box was, $arrived where the pointer went"
[ "$left" -ge 400 ] || fail "the dragged box did not leave its place"
[ "$arrived" -ge 400 ] || fail "the dragged box did not follow the pointer"

session_quit
echo "PASS: empty click, shot and drag checked (captures in $out)"
exit 0
