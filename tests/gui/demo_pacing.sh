#!/usr/bin/env bash
# Real-time pacing in a private X server: in a light scene (3, a 50 x 50
# pool with one slab), the demo steps at 60 steps per second of wall time,
# not as fast as it can draw: over 5 s it prints 60 +- 6 volume lines (one
# per step) per second. More than 66 is always a failure. Fewer than 54
# fail only when the demo's frames (its own median of physics and drawing
# time, from --report-fps) fit into 1/60 s with room to spare; otherwise the
# machine is too busy to judge and the test is skipped.
#
# usage: demo_pacing.sh DEMO_EXECUTABLE ARTEFACT_DIR
# Exit status 77 (skipped) when Xvfb is missing or the machine too busy.

set -u

demo="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
out=$2
mkdir -p "$out"
. "$(dirname "$0")/xvfb_session.sh"
command -v Xvfb >/dev/null 2>&1 || { echo "SKIP: 'Xvfb' is not installed (needs the xvfb package)"; exit 77; }
xvfb_start "$out" || fail "Xvfb did not start"

: >"$out/demo.log"
(cd "$out" && exec env LIBGL_ALWAYS_SOFTWARE=1 "$demo" --scene 3 --frames 400 --report-fps </dev/null \
	>"$out/demo.log" 2>&1) &
demo_pid=$!

# Past start-up (window, first frames) before counting.
wait_for_log '^volume = ' 30 30
t0=$(now)
n0=$(log_count '^volume = ')
sleep 5
t1=$(now)
n1=$(log_count '^volume = ')
wait_for_log '^frames 400, ' 1 30
rate=$(awk -v n="$((n1 - n0))" -v t0="$t0" -v t1="$t1" 'BEGIN { printf "%.1f", n / (t1 - t0) }')
# Median time of a frame's own work, ms.
busy=$(sed -n 's/.*physics \([0-9.]*\) ms, drawing \([0-9.]*\) ms.*/\1 \2/p' "$out/demo.log" | awk '{ print $1 + $2 }')
echo "$((n1 - n0)) steps in $(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.2f", b - a }') s: $rate steps per second;" \
	"a frame's work takes $busy ms (median)"

awk -v r="$rate" 'BEGIN { exit !(r <= 66) }' || fail "$rate steps per second, expected at most 66"
if awk -v r="$rate" 'BEGIN { exit !(r < 54) }'; then
	awk -v b="$busy" 'BEGIN { exit !(b < 12) }' || {
		echo "SKIP: the machine is too busy to judge the lower bound (frames take $busy ms of work)"
		exit 77
	}
	fail "$rate steps per second, expected at least 54"
fi
echo "PASS: real-time pacing checked"
exit 0
