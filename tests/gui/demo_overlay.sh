#!/usr/bin/env bash
# The on-screen text and the looks in the real demo, in a private X server,
# paused (a paused picture does not change by itself):
#   - F1 changes the picture (the help panel) and a second F1 restores it;
#   - the status line's band changes when the scene changes;
#   - '=' shows its message over the status line and writes the snapshot,
#     and the message is gone after two seconds;
#   - 'e' turns the magenta sheet of the classic look into blue water.
#
# usage: demo_overlay.sh DEMO_EXECUTABLE ARTEFACT_DIR
# Exit status 77 (skipped) when Xvfb, xdotool or ImageMagick are missing.

set -u

demo=$1
out=$2
. "$(dirname "$0")/xvfb_session.sh"
session_require_tools

# Pixels of a 640x480 capture that must differ for two pictures to count as
# different (1%).
min_changed=3072
differing() { pixels_differing "$1" "$2" "${3:-640x480+0+0}"; }
# Pixels of the last capture above the status line that look like the
# classic water (magenta) and like the water look's (blue).
count_colours() {
	convert "$last_shot" -crop "$scene_area" +repage txt:- | awk -F'[ ,:()]+' '
		NR > 1 && $3 > 150 && $5 > 150 && $4 < 100 { magenta++ }
		NR > 1 && $5 > $3 + 30 && $5 > $4 { blue++ }
		END { printf "%d %d\n", magenta, blue }'
}

rm -f "$out/testFile.quokka"
session_start "$demo" --unpaced --scene 1
wait_for_log '^volume = ' 10 30
key i
settle
start=$last_shot

key F1
capture_until_changed help "$start" "$min_changed"
echo "F1: $changed pixels changed"
[ "$changed" -ge "$min_changed" ] || fail "F1 does not show the help ($changed pixels changed)"
key F1
capture_until_same help-off "$start"
[ "$changed" = 0 ] || fail "a second F1 does not restore the picture ($changed pixels differ)"

scene_key bracketright
capture_until_changed next-scene "$start" 100 "$status_area"
echo "status line after ']': $changed pixels changed"
[ "$changed" -ge 100 ] || fail "the status line did not change with the scene ($changed pixels)"
scene_key bracketleft
settle
back=$last_shot

message_band=640x60+0+420
key equal
capture_until_changed snapshot-message "$back" 100 "$message_band"
[ "$changed" -ge 100 ] || fail "'=' showed no message ($changed pixels changed over the status line)"
[ -s "$out/testFile.quokka" ] || fail "'=' wrote no testFile.quokka"
sleep 2
capture_until_same message-gone "$back" "$message_band"
[ "$changed" = 0 ] || fail "the snapshot message is still shown after two seconds ($changed pixels)"

read -r magenta blue <<<"$(count_colours)"
echo "classic look: $magenta magenta and $blue blue pixels"
[ "$magenta" -ge "$min_changed" ] || fail "no magenta water in the classic look ($magenta pixels)"
classic=$last_shot
key e
capture_until_changed water-look "$classic" "$min_changed"
read -r magenta_after blue_after <<<"$(count_colours)"
echo "water look: $magenta_after magenta and $blue_after blue pixels"
[ "$blue_after" -ge "$min_changed" ] || fail "no blue water after 'e' ($blue_after pixels)"
[ "$magenta_after" -le $((magenta / 20)) ] || fail "magenta left after 'e' ($magenta_after pixels)"
[ "$blue" -le $((blue_after / 20)) ] || fail "blue before 'e' already ($blue pixels)"

session_quit
echo "PASS: help, status line, snapshot message and looks checked (captures in $out)"
exit 0
