#!/usr/bin/env bash
# End-to-end test of the fluid demo in a private X server: it starts in
# scene 0 with its buffer report and volume lines; ']' twelve times visits
# every scene and comes back to 0, '[' from 0 goes to 11; the scenes look
# different from one another; '.' and 'v' change the picture and change it
# back; End leaves a scene without bodies running; space resets the scene
# to its first picture; '=' writes "testFile.quokka" with one rigid-body
# chunk per body of the scene; 'q' ends it with status 0.
#
# usage: demo_scenes.sh DEMO_EXECUTABLE SNAPSHOT_DUMP_EXECUTABLE ARTEFACT_DIR
# Exit status 77 (skipped) when Xvfb, xdotool or ImageMagick are missing.

set -u

demo=$1
dump="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
out=$3

. "$(dirname "$0")/xvfb_session.sh"
session_require_tools

num_scenes=12
# Pixels of a 640x480 capture that must differ for two pictures to count
# as different (1%).
min_changed=3072

volume_lines() { log_count '^volume = '; }
# Waits until the demo has run n more frames (one volume line each).
wait_frames() { wait_for_log '^volume = ' $(($(volume_lines) + $1)) 30; }
# A key while idle (no stepping): the picture changes only because of it.
idle_capture() {
	sleep 0.4
	capture "$1"
}
same() {
	local d
	d=$(pixels_differing "$1" "$2" "$scene_area")
	[ "$d" = 0 ] || fail "$3 ($d pixels differ between $(basename "$1") and $(basename "$2"))"
}
different() {
	local d
	d=$(pixels_differing "$1" "$2" "$scene_area")
	[ "$d" -ge "$min_changed" ] || fail "$3 (only $d pixels differ between $(basename "$1") and $(basename "$2"))"
}

rm -f "$out/testFile.quokka"
session_start "$demo" --unpaced

# Start-up: scene 0, its 100 x 100 fluid's buffer report, stepping.
wait_for_log '^volume = ' 1 30
[ "$(log_count '^current_demo = 0$')" = 1 ] || fail "the demo did not start in scene 0"
for line in 'Fluid buffer size 40000 bytes' 'Temp 1 buffers' 'Height 2 buffers' 'Velocity 4 buffers' \
	'Eta 1 buffers' 'Fill Ratio 1 buffers' '===============================' 'Total 9 buffers' 'Total 351 KB'; do
	grep -qxF "[HfFluid] $line" "$out/demo.log" || fail "buffer report line '[HfFluid] $line' missing"
done
grep -q '^volume = 3125.000000 volume delta = ' "$out/demo.log" || fail "no volume line of scene 0's fluid"

# Without the profile overlay (its figures change from frame to frame) the
# picture of a paused demo is the same in every frame; pictures are compared
# above the status line, whose figures change whenever the demo runs.
key h
# Paused, then reset: scene 0 as it starts.
key i
scene_key space
idle_capture start
idle_capture start-again
same "$out/01-start.png" "$out/02-start-again.png" "the picture of the paused demo changes by itself"

key v
idle_capture voxels
different "$out/01-start.png" "$last_shot" "'v' does not change the picture (voxel view)"
key v
idle_capture shapes
same "$out/01-start.png" "$last_shot" "a second 'v' does not restore the picture"

# Running, the spheres fall; space brings back the first picture.
key i
wait_frames 40
key i
idle_capture fallen
different "$out/01-start.png" "$last_shot" "the scene did not move while running"
scene_key space
idle_capture reset
same "$out/01-start.png" "$last_shot" "space did not reset the scene to its start"
key i

# Every scene in turn, and back to 0.
scene_shots=()
wait_frames 30
capture scene-0
scene_shots+=("$last_shot")
for scene in $(seq 1 $((num_scenes - 1))) 0; do
	scene_key bracketright
	tail_line=$(grep '^current_demo = ' "$out/demo.log" | tail -n 1)
	[ "$tail_line" = "current_demo = $scene" ] || fail "']' gave '$tail_line', expected scene $scene"
	[ "$scene" = 0 ] && break
	# End in a scene without bodies must leave the fluid and the ground alone.
	[ "$scene" = 5 ] && key End End End
	wait_frames 60
	if [ "$scene" = 4 ]; then
		# The wave moves: the velocity view adds a line per moving cell.
		key i
		idle_capture wave
		wave=$last_shot
		key period
		idle_capture wave-velocities
		different "$wave" "$last_shot" "'.' does not change the picture (velocity view)"
		key period
		idle_capture wave-again
		same "$wave" "$last_shot" "a second '.' does not restore the picture"
		key i
	fi
	capture "scene-$scene"
	scene_shots+=("$last_shot")
done

for s in "${scene_shots[@]}"; do
	colours=$(convert "$s" -format '%k' info:)
	[ "$colours" -ge 16 ] || fail "$(basename "$s") is nearly uniform ($colours colours)"
done
for ((a = 0; a < num_scenes; a++)); do
	for ((b = a + 1; b < num_scenes; b++)); do
		different "${scene_shots[a]}" "${scene_shots[b]}" "scenes $a and $b look the same"
	done
done

# '[' from scene 0 goes to scene 11; ']' back to 0.
scene_key bracketleft
[ "$(grep '^current_demo = ' "$out/demo.log" | tail -n 1)" = "current_demo = 11" ] || fail "'[' in scene 0 did not give scene 11"
scene_key bracketright

# The snapshot of scene 0: the ground and the ten spheres.
wait_frames 5
key equal
until_time=$(deadline 10)
until [ -s "$out/testFile.quokka" ]; do
	before "$until_time" || fail "'=' wrote no testFile.quokka"
	sleep 0.1
done
sleep 0.3
"$dump" "$out/testFile.quokka" >"$out/snapshot.txt" || fail "the snapshot does not decode: $(tail -n 2 "$out/snapshot.txt")"
bodies=$(grep -c ' RBDY ' "$out/snapshot.txt")
[ "$bodies" = 11 ] || fail "the snapshot holds $bodies rigid-body chunks, expected 11"

session_quit

expected="0 0 0 $(seq -s ' ' 1 $((num_scenes - 1))) 0 11 0"
actual=$(grep '^current_demo = ' "$out/demo.log" | sed 's/current_demo = //' | tr '\n' ' ' | sed 's/ $//')
[ "$actual" = "$expected" ] || fail "scene sequence '$actual', expected '$expected'"

echo "PASS: start-up, $num_scenes scenes, views, reset, snapshot and exit checked (captures in $out)"
exit 0
