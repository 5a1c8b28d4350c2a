#!/usr/bin/env bash
# Runs one command under a private X server of its own, so that tests that
# open windows never share a display, and stops the server afterwards.
#
# usage: run_with_xvfb.sh COMMAND [ARGS...]
# Exit status: the command's, or 77 (skipped) when Xvfb is not installed.

set -u

if ! command -v Xvfb >/dev/null 2>&1; then
	echo "SKIP: 'Xvfb' is not installed (needs the xvfb package)"
	exit 77
fi

dir=$(mktemp -d)
xvfb_pid=
stop() {
	if [ -n "$xvfb_pid" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
		kill "$xvfb_pid" 2>/dev/null
		wait "$xvfb_pid" 2>/dev/null
	fi
	rm -rf "$dir"
}
trap stop EXIT

# The server writes its display number to fd 3 once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" </dev/null >"$dir/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 200); do
	grep -q '^[0-9][0-9]*$' "$dir/display" 2>/dev/null && break
	if ! kill -0 "$xvfb_pid" 2>/dev/null; then
		cat "$dir/xvfb.log"
		echo "FAIL: Xvfb did not start"
		exit 1
	fi
	sleep 0.05
done
grep -q '^[0-9][0-9]*$' "$dir/display" || { echo "FAIL: Xvfb reported no display within 10 s"; exit 1; }

DISPLAY=":$(cat "$dir/display")" LIBGL_ALWAYS_SOFTWARE=1 "$@" </dev/null
