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

. "$(dirname "$0")/xvfb_server.sh"

dir=$(mktemp -d)
stop() {
	xvfb_stop
	rm -rf "$dir"
}
trap stop EXIT

xvfb_start "$dir" || { echo "FAIL: Xvfb did not start"; exit 1; }
LIBGL_ALWAYS_SOFTWARE=1 "$@" </dev/null
