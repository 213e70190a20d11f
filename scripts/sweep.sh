#!/usr/bin/env bash
# Runs the sweep of generated programs: every plot statement of both procedures over each kind
# of axis and shape of data, and the themed programs that cross the rules of the options with
# the plots; every figure held to the picture check and to the expectation model. Prints the
# violations per invariant, each with its program saved (out/sweep/<invariant>/<n>/program.qv
# beside its data; `build/minihost run <that program.qv>` runs it again), and ends with the line
# `sweep: N programs, M figures, K violations`; the status is 0 only when K is 0.
#
#   bash scripts/sweep.sh            the whole sweep (about an hour on 3 cores), into out/sweep/
#   bash scripts/sweep.sh --sample   the fixed sample CI runs (a few minutes on 2 cores), into out/sweep-sample/
#   bash scripts/sweep.sh --programs DIR...   each folder's program.qv through the same checks
#
# Further arguments go to the sweep program: --jobs N (default: the machine's cores), --out DIR,
# --filter TEXT (programs whose id holds TEXT), --known FILE (pass when every violation is in
# FILE, as CI runs it with tests/sweep/known_violations.txt), --write-known FILE, --seed N,
# --per-statement K, --timeout SECONDS, --limit N, --list, --dump (with --programs).
# The arguments are read before anything is built: a bad one gets the usage and status 2.
# JOBS=N bounds the compilers of the build.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
    [ $# -gt 0 ] && echo "sweep.sh: $*" >&2
    sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//' >&2
    exit 2
}

whole() { [[ "$1" =~ ^[0-9]+$ ]] && [ "${#1}" -le 20 ]; }

args=("$@")
i=0
while [ $i -lt ${#args[@]} ]; do
    a=${args[$i]}
    next=""
    [ $((i + 1)) -lt ${#args[@]} ] && next=${args[$((i + 1))]}
    case "$a" in
        --sample | --list | --dump) ;;
        --seed | --per-statement | --limit)
            whole "$next" || usage "$a needs a whole number, not '${next}'"
            i=$((i + 1)) ;;
        --jobs)
            { whole "$next" && [ "$next" -ge 1 ] && [ "$next" -le 1024 ]; } || usage "$a needs a whole number from 1 to 1024, not '${next}'"
            i=$((i + 1)) ;;
        --timeout)
            { whole "$next" && [ "$next" -ge 1 ] && [ "$next" -le 86400 ]; } || usage "$a needs a whole number from 1 to 86400, not '${next}'"
            i=$((i + 1)) ;;
        --out | --known | --write-known | --filter | --root)
            { [ -n "$next" ] || [ "$a" = --filter ]; } && [[ "$next" != --* ]] || usage "$a needs a value"
            [ $((i + 1)) -lt ${#args[@]} ] || usage "$a needs a value"
            i=$((i + 1)) ;;
        --programs)
            [ -n "$next" ] && [[ "$next" != --* ]] || usage "$a needs a folder"
            while [ $((i + 1)) -lt ${#args[@]} ] && [[ "${args[$((i + 1))]}" != --* ]]; do i=$((i + 1)); done ;;
        *) usage "$a: not an option of the sweep" ;;
    esac
    i=$((i + 1))
done

[ -f build/build.ninja ] || [ -f build/Makefile ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target sweep minihost zorqvplo zorqvpan -j"${JOBS:-$(nproc)}"
exec build/tests/sweep/sweep "$@"
