#!/usr/bin/env bash
# Formats every C++ source tracked by git with the committed .clang-format.
#   scripts/format.sh           rewrite the files in place
#   scripts/format.sh --check   change nothing; list the files that would
#                               change and the number of lines, exit 1 if any
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/ensure-packages.sh clang-format

mapfile -t files < <(git ls-files '*.h' '*.cpp')
if [ "${1:-}" != "--check" ]; then
  clang-format -i --style=file "${files[@]}"
  exit 0
fi

changed=0
lines=0
for f in "${files[@]}"; do
  n=$(clang-format --style=file "$f" | diff "$f" - | grep -c '^[<>]' || true)
  if [ "$n" -gt 0 ]; then
    echo "$f: $n lines"
    changed=$((changed + 1))
    lines=$((lines + n))
  fi
done
echo "format: $changed of ${#files[@]} files would change ($lines lines removed or added)"
[ "$changed" -eq 0 ]
