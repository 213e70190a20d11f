#!/usr/bin/env bash
# scripts/sweep.sh reads its arguments before it builds: each bad one gets the usage and status 2,
# and nothing is configured or built (a cmake placed first on the PATH fails the test if it runs).
set -u
script=$1
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
printf '#!/bin/sh\necho "cmake ran: $*" >&2\nexit 99\n' > "$fake/cmake"
chmod +x "$fake/cmake"
failed=0
while IFS= read -r args; do
    # shellcheck disable=SC2086
    PATH="$fake:$PATH" bash "$script" $args > "$fake/out" 2> "$fake/err"
    status=$?
    if [ "$status" -ne 2 ] || ! grep -q 'usage\|sweep.sh --sample' "$fake/err" || grep -q 'cmake ran' "$fake/err"; then
        echo "sweep.sh $args: status $status, expected the usage and 2"; cat "$fake/err"; failed=1
    fi
done <<'LIST'
--jobs abc
--jobs -1
--jobs 0
--jobs 99999999999999999999
--seed abc
--per-statement x
--limit abc
--timeout -5
--jobs --out x
--out
--programs
--bogus
LIST
exit $failed
