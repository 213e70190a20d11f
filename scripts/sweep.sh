#!/usr/bin/env bash
# Runs the sweep of generated programs: every plot statement of both procedures over each kind
# of axis and shape of data, every figure held to the picture check. Prints the violations per
# invariant, each with its program saved (out/sweep/<invariant>/<n>/program.qv beside its data;
# `build/minihost run <that program.qv>` runs it again), and ends with the line
# `sweep: N programs, M figures, K violations`; the status is 0 only when K is 0.
#
#   bash scripts/sweep.sh            the whole sweep (about half an hour on 8 cores), into out/sweep/
#   bash scripts/sweep.sh --sample   the fixed sample CI runs (a few minutes on 2 cores), into out/sweep-sample/
#
# Further arguments go to the sweep program: --jobs N (default: the machine's cores), --out DIR,
# --filter TEXT (programs whose id holds TEXT), --known FILE (pass when every violation is in
# FILE, as CI runs it with tests/sweep/known_violations.txt), --seed N, --per-statement K.
# JOBS=N bounds the compilers of the build.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build/build.ninja ] || [ -f build/Makefile ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target sweep minihost zorqvplo zorqvpan -j"${JOBS:-$(nproc)}"
exec build/tests/sweep/sweep "$@"
