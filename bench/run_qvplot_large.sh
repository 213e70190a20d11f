#!/usr/bin/env bash
# Times whole QVPLOT runs through minihost on a large generated CSV data set.
#
#   bench/run_qvplot_large.sh [ROWS] [BUILD_DIR]
#
# ROWS defaults to 1000000; BUILD_DIR defaults to build-perf beside this folder (configure it as a
# Release build: cmake -S . -B build-perf -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build build-perf).
# The data set big.csv has columns g (10 text groups), x, y (numeric) and b (BY variable, 4 values,
# sorted). Prints wall seconds, CPU seconds (user + system: steadier than wall time on a shared
# machine) and peak resident memory per program. Not part of ctest.
#
# Each program has a target in wall seconds at 1,000,000 rows (8-core machine): a run over it prints
# "SLOW". The targets are goals, not a record of current figures.
set -euo pipefail

rows=${1:-1000000}
here=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-$here/build-perf}
host=$build/minihost/minihost
[[ -x $host ]] || host=$build/minihost
if [[ ! -x $host ]]; then
    echo "minihost not found under $build" >&2
    exit 2
fi

work=$(mktemp -d /tmp/qvplot-large-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/data"

awk -v n="$rows" 'BEGIN {
    srand(12345);
    print "g,x,y,b";
    per = int((n + 3) / 4);
    for (i = 0; i < n; i++) {
        b = int(i / per) + 1;
        g = "grp" int(rand() * 10);
        x = rand() * 100;
        y = x * 0.5 + rand() * 20;
        printf "%s,%.6f,%.6f,%d\n", g, x, y, b;
    }
}' > "$work/data/big.csv"

# name|program text|target seconds (at 1,000,000 rows)
programs=(
    "scatter|proc qvplot data=big; scatter x=x y=y; run;|10"
    "by-group|proc qvplot data=big; by b; scatter x=x y=y / group=g; run;|15"
    "series|proc qvplot data=big; series x=x y=y; run;|8"
)

printf '%-10s %10s %10s %12s %s\n' program wall_s cpu_s peak_MiB status
for entry in "${programs[@]}"; do
    IFS='|' read -r name text target <<< "$entry"
    printf '%s\n' "$text" > "$work/$name.prog"
    rm -rf "$work/out-$name"
    status=ok
    if ! /usr/bin/time -v -o "$work/$name.time" "$host" run "$work/$name.prog" \
            --data "$work/data" --out "$work/out-$name" > "$work/$name.stdout" 2>&1; then
        status="FAILED (see $work/out-$name/log.txt)"
    fi
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {
        n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s }' "$work/$name.time")
    cpu=$(awk -F': ' '/User time|System time/ { s += $2 } END { print s }' "$work/$name.time")
    kib=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/$name.time")
    mib=$(awk -v k="$kib" 'BEGIN { printf "%.1f", k / 1024 }')
    if [[ $status == ok && $rows -eq 1000000 ]] && awk -v w="$wall" -v t="$target" 'BEGIN { exit !(w > t) }'; then
        status="SLOW (target ${target}s)"
    fi
    printf '%-10s %10.2f %10.2f %12s %s\n' "$name" "$wall" "$cpu" "$mib" "$status"
done
