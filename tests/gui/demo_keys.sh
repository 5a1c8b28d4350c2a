#!/usr/bin/env bash
# Every key the README lists as visible changes the picture of a paused demo
# in the scene named here (the keys without a visible effect are the README's
# to say), in a private X server. For each entry: capture, press the keys,
# capture until the picture has changed; a toggle pressed again must bring
# the picture back exactly.
#
# usage: demo_keys.sh DEMO_EXECUTABLE ARTEFACT_DIR
# Exit status 77 (skipped) when Xvfb, xdotool or ImageMagick are missing.

set -u

demo=$1
out=$2
. "$(dirname "$0")/xvfb_session.sh"
session_require_tools

# Fewer changed pixels than this count as no change (a step of the spheres
# or a new number in the status line changes more).
min_changed=40

session_start "$demo" --unpaced
wait_for_log '^volume = ' 30 30
key h  # no profile: its figures would change the picture too
key i  # paused
settle

failures=0
# check NAME UNDO KEYS...: presses the keys and waits (5 s at most) until the
# picture has changed; UNDO (keys that undo a toggle, or "-") are then
# pressed and the picture must come back as it was. least=N before it lowers
# the number of pixels that must change.
check() {
	local name=$1 undo=$2 first
	shift 2
	capture "$name-before"
	first=$last_shot
	key "$@"
	capture_until_changed "$name-after" "$first" "${least:-$min_changed}"
	if [ "$changed" -ge "${least:-$min_changed}" ]; then
		echo "ok: '$*' changed $changed pixels ($name)"
	else
		echo "FAIL: '$*' changed only $changed pixels ($name)"
		failures=$((failures + 1))
	fi
	[ "$undo" = - ] && return
	# shellcheck disable=SC2086  # several keys
	key $undo
	capture_until_same "$name-undone" "$first"
	if [ "$changed" != 0 ]; then
		echo "FAIL: '$undo' did not bring the picture back ($changed pixels differ, $name)"
		failures=$((failures + 1))
	fi
}

run_frames() {
	key i
	wait_for_log '^volume = ' $(($(log_count '^volume = ') + $1)) 60
	key i
	settle
}
# Every key that changes the state goes through check, which waits for
# its picture, so that the next check starts from what it expects.

# Scene 0: spheres above a pool.
check voxels v v
check look e e
check coupling k k
check scheme j j
check wireframe w w
check boxes a a
check textures u u
check ortho o o
check profile h h
check profile-shown - h
check profile-child 0 1
check profile-hidden - h
check help F1 F1
check shot-speed - plus
check shot-speed-down - minus
check step - s
# End takes the newest body: the five spheres of the second row have sunk
# out of sight by now, the sixth press takes one of the first row.
check water-look - e
check remove-body - End End End End End End
check shadows-water-look g g
check classic-look - e
check run - i
check pause - i
settle
check run-home - Home
check pause-home - Home
settle
for camera_key in l r f b Left Right Up Down z x Prior Next; do
	check "camera-$camera_key" - "$camera_key"
done
# The message stays for two seconds.
check snapshot - equal
sleep 2.1
check reset - space

# Scene 4, a wave running: the velocity view, and the next scene.
for _ in 1 2 3 4 5 6 7 8; do scene_key bracketleft; done
run_frames 60
check velocities period period
check scene-next - bracketright

# Scene 2, boxes touching one another: contact points (their lines run
# into the boxes, so they are looked at in the wire-frame view).
for _ in 1 2 3; do scene_key bracketleft; done
run_frames 10
check wire-frame - w
least=20 check contacts c c

session_quit
[ "$failures" = 0 ] || fail "$failures keys changed nothing (captures in $out)"
echo "PASS: every visible key changed the picture (captures in $out)"
exit 0
