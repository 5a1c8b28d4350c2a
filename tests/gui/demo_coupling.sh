#!/usr/bin/env bash
# Floating bodies in the real demo with the coupling of fluid and bodies on,
# in a private X server, in the water look (the odd-numbered bodies' magenta,
# cyan once asleep, shows against the blue water and the sand):
#   - scene 0: without the coupling the spheres have sunk out of sight after
#     300 frames (5 s); after a reset with 'k', 300 frames later they are
#     still on screen;
#   - scene 11 with --coupling: a box shot with a right click onto the pool
#     is still on screen 180 frames (3 s) later;
#   - scene 0 with --coupling: a floating sphere can be picked with the left
#     button and dragged: it leaves its place and follows the pointer.
#
# usage: demo_coupling.sh DEMO_EXECUTABLE ARTEFACT_DIR
# Exit status 77 (skipped) when Xvfb, xdotool or ImageMagick are missing, or
# the demo has no --coupling option.

set -u

demo=$1
out=$2
. "$(dirname "$0")/xvfb_session.sh"
session_require_tools
"$demo" --help | grep -q -- '--coupling' || { echo "SKIP: the demo has no --coupling option"; exit 77; }

frames() { wait_for_log '^volume = ' $(($(log_count '^volume = ') + $1)) 60; }
# Pixels of the last capture within WxH+X+Y (default above the status line)
# in the colour of an odd-numbered body: magenta awake, cyan asleep.
body_pixels() {
	convert "$last_shot" -crop "${1:-$scene_area}" +repage txt:- | awk -F'[ ,:()]+' '
		NR > 1 && (($3 > 150 && $5 > 150 && $4 < 110) || ($4 > 150 && $5 > 150 && $3 < 110)) { n++ }
		END { print n + 0 }'
}
# "x y" of the centre of the body-coloured pixels within 40 pixels of the
# leftmost one, or "none".
leftmost_body() {
	convert "$last_shot" -crop "$scene_area" +repage txt:- | awk -F'[ ,:()]+' '
		BEGIN { n = 0 }
		NR > 1 && (($3 > 150 && $5 > 150 && $4 < 110) || ($4 > 150 && $5 > 150 && $3 < 110)) { x[n] = $1; y[n] = $2; n++ }
		END {
			if (n == 0) { print "none"; exit }
			min = 0
			for (k = 0; k < n; k++) if (x[k] < x[min]) min = k
			for (k = 0; k < n; k++)
				if ((x[k] - x[min]) ^ 2 + (y[k] - y[min]) ^ 2 < 1600) { sx += x[k]; sy += y[k]; m++ }
			printf "%d %d\n", sx / m + 0.5, sy / m + 0.5
		}'
}
# Pixels of the last capture in a body's colour seen through the water
# (magenta tinted blue: red well above green, blue far above it); the water
# and the sand have red close to green.
tinted_body_pixels() {
	convert "$last_shot" -crop "$scene_area" +repage txt:- | awk -F'[ ,:()]+' '
		NR > 1 && $3 > $4 + 20 && $5 > $4 + 60 { n++ }
		END { print n + 0 }'
}
area_around() { echo "40x40+$(($1 - 20))+$(($2 - 20))"; }

# 1. Scene 0, with and without the coupling.
session_start "$demo" --unpaced --look water --scene 0
wait_for_log '^volume = ' 1 30
key h
frames 300
capture uncoupled
sunk=$(body_pixels)
scene_key space
key k
frames 300
capture coupled
floating=$(body_pixels)
echo "sphere pixels after 300 frames: $sunk without coupling, $floating with it"
[ "$sunk" -le 50 ] || fail "the spheres are still on screen without the coupling ($sunk pixels)"
[ "$floating" -ge 300 ] || fail "the spheres are not on screen with the coupling ($floating pixels)"

# 3. Pick the leftmost floating sphere and drag it up by 90 pixels; the demo
#    is stepped frame by frame so that the captures can be compared.
key i
sleep 0.3
capture before-pick
read -r bx by <<<"$(leftmost_body)"
[ "$bx" != none ] || fail "no floating sphere to pick"
before_pick=$last_shot
xdotool mousemove --window "$window" "$bx" "$by" mousedown 1
for k in 1 2 3 4 5 6; do
	xdotool mousemove --window "$window" "$bx" $((by - 15 * k))
done
for _ in $(seq 40); do key s; done
sleep 0.3
capture after-drag
xdotool mouseup 1
left=$(pixels_differing "$before_pick" "$last_shot" "$(area_around "$bx" "$by")")
# The held body is drawn in the picked colour, so its arrival shows as change.
arrived=$(pixels_differing "$before_pick" "$last_shot" "$(area_around "$bx" $((by - 90)))")
echo "drag from ($bx, $by): $left pixels changed there, $arrived where the pointer went"
[ "$left" -ge 200 ] || fail "the picked sphere did not leave its place"
[ "$arrived" -ge 100 ] || fail "the picked sphere did not follow the pointer"
session_quit
xvfb_stop

# 2. Scene 11, coupled from the start: a shot onto the pool floats.
window=
session_start "$demo" --unpaced --look water --scene 11 --coupling
wait_for_log '^volume = ' 60 30
key h i
sleep 0.3
capture before-shot
before_shot=$(tinted_body_pixels)
xdotool mousemove --window "$window" 320 380 click 3
key i
frames 180
key i
sleep 0.3
capture shot-floating
after_shot=$(tinted_body_pixels)
echo "shot box pixels: $before_shot before the shot, $after_shot 180 frames after it"
[ "$after_shot" -ge $((before_shot + 15)) ] || fail "the shot box is not on screen 180 frames after the shot"
session_quit

echo "PASS: floating spheres, a floating shot box and a dragged sphere checked (captures in $out)"
exit 0
