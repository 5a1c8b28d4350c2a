#!/usr/bin/env bash
# Without an X display the demo must not fail with the window system's bare
# error: it says what is missing, shows how to run it under a virtual
# display, and exits with status 1.
#
# usage: demo_without_display.sh DEMO_EXECUTABLE

set -u
demo=$1

output=$(env -u DISPLAY "$demo" 2>&1 </dev/null)
status=$?

echo "$output"
[ "$status" = 1 ] || { echo "FAIL: exit status $status, expected 1"; exit 1; }
echo "$output" | grep -q 'no X display' || { echo "FAIL: the missing display is not named"; exit 1; }
echo "$output" | grep -q 'xvfb-run -a ' || { echo "FAIL: no hint how to run under a virtual display"; exit 1; }
echo "PASS"
