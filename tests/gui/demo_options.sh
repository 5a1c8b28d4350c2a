#!/usr/bin/env bash
# The demo's command line. --help prints every option to standard output
# and exits 0; a bad argument names the fault, prints the usage to standard
# error and exits 2 before any window is opened; and in a private X server
# --scene N starts in scene N, --frames N ends after N frames (one volume
# line each) with status 0, and --quiet leaves out the volume lines and
# nothing else.
#
# usage: demo_options.sh DEMO_EXECUTABLE ARTEFACT_DIR
# Exit status 77 (skipped) when Xvfb is missing.

set -u

demo="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
out=$2
mkdir -p "$out"
. "$(dirname "$0")/xvfb_server.sh"
trap xvfb_stop EXIT

fail() {
	echo "FAIL: $*"
	exit 1
}

# Every option of the usage; an option added to the demo is added here.
options=(--scene --look --coupling --conservative --unpaced --quiet --frames --report-fps -display --help)

"$demo" --help >"$out/help.out" 2>"$out/help.err"
status=$?
cat "$out/help.out"
[ "$status" = 0 ] || fail "--help exited with status $status, expected 0"
[ -s "$out/help.err" ] && fail "--help wrote to standard error: $(cat "$out/help.err")"
grep -q '^usage: ' "$out/help.out" || fail "--help printed no usage line"
for option in "${options[@]}"; do
	grep -qE "^  $option( |$)" "$out/help.out" || fail "--help does not list $option"
done

# Bad arguments end the program before it looks for a display.
while IFS='|' read -r args message; do
	# shellcheck disable=SC2086  # the arguments are meant to split
	env -u DISPLAY "$demo" $args >"$out/bad.out" 2>"$out/bad.err"
	status=$?
	[ "$status" = 2 ] || fail "'$args' exited with status $status, expected 2: $(cat "$out/bad.err")"
	grep -qF "HfFluidDemo: $message" "$out/bad.err" || fail "'$args' did not say '$message': $(head -n 1 "$out/bad.err")"
	grep -q '^usage: ' "$out/bad.err" || fail "'$args' printed no usage to standard error"
	[ -s "$out/bad.out" ] && fail "'$args' wrote to standard output: $(cat "$out/bad.out")"
done <<'CASES'
--bogus|unknown option '--bogus'
-x|unknown option '-x'
--scene|--scene needs a value
--scene 12|bad value '12' for --scene
--scene -1|bad value '-1' for --scene
--scene 3x|bad value '3x' for --scene
--look glass|bad value 'glass' for --look
--frames 0|bad value '0' for --frames
--quiet extra|unknown option 'extra'
CASES

command -v Xvfb >/dev/null 2>&1 || { echo "SKIP: 'Xvfb' is not installed (needs the xvfb package)"; exit 77; }
xvfb_start "$out" || fail "Xvfb did not start"

# run NAME ARGS...: runs the demo to its end (60 s at most) with its output
# in $out/NAME.log; fails unless it exits with status 0.
run() {
	local name=$1
	shift
	(cd "$out" && LIBGL_ALWAYS_SOFTWARE=1 timeout 60 "$demo" "$@" </dev/null >"$name.log" 2>&1)
	local status=$?
	[ "$status" = 0 ] || fail "'$*' exited with status $status, expected 0: $(tail -n 3 "$out/$name.log")"
}
count() { grep -cE "$1" "$out/$2.log"; }

while read -r name frames args; do
	# shellcheck disable=SC2086
	run "$name" --frames "$frames" $args
	scene=$(echo "$args" | sed -n 's/.*--scene \([0-9]*\).*/\1/p')
	first=$(grep -m 1 '^current_demo = ' "$out/$name.log")
	[ "$first" = "current_demo = ${scene:-0}" ] || fail "'$args' started with '$first', expected scene ${scene:-0}"
	[ "$(count '^current_demo = ' "$name")" = 1 ] || fail "'$args' changed scenes"
	[ "$(count '^\[HfFluid\] ' "$name")" = 9 ] || fail "'$args' lost the fluid's buffer report"
	volumes=$(count '^volume = ' "$name")
	case "$args" in
	*--quiet*) [ "$volumes" = 0 ] || fail "'$args' printed $volumes volume lines, expected none" ;;
	*) [ "$volumes" = "$frames" ] || fail "'$args' printed $volumes volume lines in $frames frames" ;;
	esac
	echo "ok: --frames $frames $args"
done <<'CASES'
start 1
paced 30 --scene 4
unpaced 40 --scene 11 --unpaced
quiet 40 --quiet --scene 7 --unpaced
coupled 40 --scene 0 --coupling --conservative --unpaced
CASES

echo "PASS: --help, bad arguments, --scene, --frames and --quiet checked"
exit 0
