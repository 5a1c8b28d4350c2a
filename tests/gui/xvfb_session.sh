# Helpers for driving the demo in a private X server; sourced by the GUI
# tests and the screenshot script. The caller sets $out (directory for logs
# and captures) before calling session_start.
#
#   session_require_tools    exit 77 unless Xvfb, xdotool and ImageMagick exist
#   session_start DEMO [ARG...]
#                            private Xvfb, then DEMO started in $out with the
#                            arguments and its output in $out/demo.log; sets
#                            $window
#   capture NAME             $out/NN-NAME.png of the window; sets $last_shot
#   wait_for_log PATTERN N S wait until PATTERN occurs N times in the log
#   scene_key KEY            send a key that resets the scene, wait for it
#   settle                   capture until two captures in a row are the same
#   capture_until_changed NAME FIRST MIN [AREA]
#   capture_until_same NAME FIRST [AREA]
#                            capture NAME until it differs from FIRST in at
#                            least MIN pixels, or until it is the same as
#                            FIRST (5 s at most); set $changed
#   key KEY...               send keys to the window
#   session_quit             'q', wait for the end, fail unless status 0
# Everything started here is stopped on exit.

. "$(dirname "${BASH_SOURCE[0]}")/xvfb_server.sh"

demo_pid=
window=
shot=0
last_shot=

session_require_tools() {
	for tool in Xvfb xdotool import convert compare; do
		if ! command -v "$tool" >/dev/null 2>&1; then
			echo "SKIP: '$tool' is not installed (needs the xvfb, xdotool and imagemagick packages)"
			exit 77
		fi
	done
}

session_stop() {
	if [ -n "$demo_pid" ] && kill -0 "$demo_pid" 2>/dev/null; then
		kill "$demo_pid" 2>/dev/null
		wait "$demo_pid" 2>/dev/null
	fi
	xvfb_stop
}
trap session_stop EXIT

fail() {
	echo "FAIL: $*"
	echo "--- demo output ($out/demo.log, last lines) ---"
	tail -n 20 "$out/demo.log"
	exit 1
}

# Seconds since the epoch with fractions, for deadlines.
now() { date +%s.%N; }
before() { awk -v a="$(now)" -v b="$1" 'BEGIN { exit !(a < b) }'; }
deadline() { awk -v a="$(now)" -v s="$1" 'BEGIN { printf "%.3f", a + s }'; }

session_start() {
	# The demo runs in $out: make its path absolute first.
	local demo until_time
	demo="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
	shift
	mkdir -p "$out"
	rm -f "$out"/*.png "$out"/display "$out"/xvfb.log
	: >"$out/demo.log"

	xvfb_start "$out" || fail "Xvfb did not start"

	# 'q' ends the process without clean-up: leak checking of a sanitizer
	# build is off for this run.
	(cd "$out" && exec env LIBGL_ALWAYS_SOFTWARE=1 ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
		"$demo" "$@" </dev/null >"$out/demo.log" 2>&1) &
	demo_pid=$!

	until_time=$(deadline 30)
	while [ -z "$window" ]; do
		kill -0 "$demo_pid" 2>/dev/null || fail "the demo ended before its window appeared"
		before "$until_time" || fail "no window titled 'Quokka Physics Demo. ...' within 30 s"
		window=$(xdotool search --onlyvisible --name '^Quokka Physics Demo\. ' 2>/dev/null | head -n 1)
		[ -n "$window" ] || sleep 0.1
	done
	xdotool mousemove --window "$window" 320 240
	xdotool windowfocus --sync "$window"
}

key() {
	xdotool key "$@"
}

capture() {
	shot=$((shot + 1))
	last_shot="$out/$(printf '%02d' "$shot")-$1.png"
	import -window "$window" "$last_shot" || fail "screen capture failed"
}

# Number of lines of the log matching the extended regular expression.
log_count() { grep -cE "$1" "$out/demo.log"; }

# wait_for_log PATTERN COUNT SECONDS
wait_for_log() {
	local until_time
	until_time=$(deadline "$3")
	while [ "$(log_count "$1")" -lt "$2" ]; do
		kill -0 "$demo_pid" 2>/dev/null || fail "the demo ended while waiting for '$1'"
		before "$until_time" || fail "'$1' did not appear $2 times within $3 s (found $(log_count "$1"))"
		sleep 0.05
	done
}

# Sends a key that resets the scene and waits for the reset's line.
scene_key() {
	local resets
	resets=$(log_count '^current_demo = ')
	key "$1"
	wait_for_log '^current_demo = ' $((resets + 1)) 20
}

# Number of pixels in which two captures differ by more than 2% in a channel,
# within the area WxH+X+Y if given (default: all of them).
pixels_differing() {
	local a=$1 b=$2
	if [ -n "${3:-}" ]; then
		a="$1[$3]"
		b="$2[$3]"
	fi
	compare -metric AE -fuzz 2% "$a" "$b" null: 2>&1 | sed 's/ .*//'
}

# Waits (5 s at most) until two captures in a row are the same: whatever
# was sent before has been drawn (in a paused demo).
settle() {
	local previous until_time
	until_time=$(deadline 5)
	capture settle
	previous=$last_shot
	while before "$until_time"; do
		sleep 0.05
		capture settle
		[ "$(pixels_differing "$previous" "$last_shot")" = 0 ] && return
		previous=$last_shot
	done
}

# capture_until NAME FIRST LEAST [AREA]: see capture_until_changed; LEAST 0
# waits for the same picture.
capture_until() {
	local until_time
	until_time=$(deadline 5)
	while :; do
		capture "$1"
		changed=$(pixels_differing "$2" "$last_shot" "${4:-}")
		if [ "$3" = 0 ]; then
			[ "$changed" = 0 ] && return
		else
			[ "$changed" -ge "$3" ] && return
		fi
		before "$until_time" || return
		sleep 0.05
	done
}
capture_until_changed() { capture_until "$1" "$2" "$3" "${4:-}"; }
capture_until_same() { capture_until "$1" "$2" 0 "${3:-}"; }

# The window above the status line and the message over it (their frame
# figures change from frame to frame), and the status line's own band.
scene_area=640x436+0+0
status_area=640x24+0+456

session_quit() {
	key q
	local until_time
	until_time=$(deadline 10)
	while kill -0 "$demo_pid" 2>/dev/null; do
		before "$until_time" || fail "the demo did not end within 10 s of 'q'"
		sleep 0.05
	done
	wait "$demo_pid"
	local status=$?
	demo_pid=
	[ "$status" = 0 ] || fail "exit status $status after 'q', expected 0"
}
