#!/usr/bin/env bash
# One soak run of the headless runner.
#   soak.sh RUNNER scene K    scene K for KX_SOAK_FRAMES frames (default 600)
#   soak.sh RUNNER cycle K    from scene K through all twelve scenes twice,
#                             KX_SOAK_FRAMES / 10 frames per visit, a scene
#                             reset at every change
#   soak.sh RUNNER coupled K  scene K for KX_SOAK_FRAMES frames with the
#                             bodies coupled to the fluid
# Fails when the runner does (a non-finite value, unreleased blocks or
# manifolds at exit, a sanitizer report) and shows the end of its output.
set -euo pipefail
runner=$1 mode=$2 scene=$3
frames=${KX_SOAK_FRAMES:-600}
case "$mode" in
  scene) args=(--scene "$scene" --frames "$frames") ;;
  cycle) args=(--scene "$scene" --frames $(( frames / 10 )) --cycle 2) ;;
  coupled) args=(--scene "$scene" --frames "$frames" --coupling) ;;
  *) echo "soak.sh: unknown mode '$mode'" >&2; exit 2 ;;
esac

log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
"$runner" "${args[@]}" --quiet --check-finite --check-alloc >"$log" 2>&1 || status=$?
if [ $status -ne 0 ] || grep -q -E "runtime error|Sanitizer" "$log"; then
  tail -n 40 "$log"
  echo "soak ${args[*]}: FAILED (exit status $status)"
  exit 1
fi
grep -E "physics time|rigid bodies|aligned blocks" "$log" || true
echo "soak ${args[*]}: ok"
