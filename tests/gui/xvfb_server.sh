# Starting and stopping a private X server, so that tests which open windows
# never share a display; sourced by run_with_xvfb.sh and xvfb_session.sh.
#
#   xvfb_start DIR   start Xvfb (its display number and log go to DIR),
#                    export DISPLAY; returns 1 when no server would start
#   xvfb_stop        stop the server started by xvfb_start
# Sets xvfb_pid while a server runs.

xvfb_pid=

xvfb_stop() {
	if [ -n "$xvfb_pid" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
		kill "$xvfb_pid" 2>/dev/null
		wait "$xvfb_pid" 2>/dev/null
	fi
	xvfb_pid=
}

xvfb_start() {
	local dir=$1 attempt
	# The server writes its display number to fd 3 once it accepts clients.
	# Servers started at the same moment by parallel tests can collide on a
	# display number; a server that gives up at once is started again.
	for attempt in 1 2 3; do
		: >"$dir/display"
		Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" </dev/null >"$dir/xvfb.log" 2>&1 &
		xvfb_pid=$!
		for _ in $(seq 200); do  # 10 s
			grep -q '^[0-9][0-9]*$' "$dir/display" 2>/dev/null && break
			kill -0 "$xvfb_pid" 2>/dev/null || break
			sleep 0.05
		done
		if grep -q '^[0-9][0-9]*$' "$dir/display"; then
			export DISPLAY=":$(cat "$dir/display")"
			# A server that lost a race for its display number can report it
			# and give up right after: it must still be there and answer.
			sleep 0.1
			if kill -0 "$xvfb_pid" 2>/dev/null && { ! command -v xdpyinfo >/dev/null 2>&1 || xdpyinfo >/dev/null 2>&1; }; then
				return 0
			fi
			echo "Xvfb on $DISPLAY went away after starting (attempt $attempt):"
			cat "$dir/xvfb.log"
			xvfb_stop
			sleep 0.5
			continue
		fi
		echo "Xvfb reported no display (attempt $attempt):"
		cat "$dir/xvfb.log"
		xvfb_stop
		sleep 0.5
	done
	return 1
}
