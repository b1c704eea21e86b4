#!/usr/bin/env bash
# scripts/screenshots on the built programs, into a temporary folder: each language gets the
# pictures the user guide shows.
#   screenshots_test.sh SOURCE_DIR BIN_DIR
set -euo pipefail
source=$1 bin=$2
out=$(mktemp -d "${TMPDIR:-/tmp}/nvx-screenshots-test.XXXXXX")
trap 'rm -rf "$out"' EXIT
"$source/scripts/screenshots" --bin "$bin" "$out"
status=0
for picture in $(grep -o 'user-guide/[a-z]*/[a-z-]*\.png' "$source/docs/user-guide.md" | sort -u); do
    [[ -s $out/${picture#user-guide/} ]] || { echo "FAIL: no ${picture#user-guide/}" >&2; status=1; }
done
exit $status
