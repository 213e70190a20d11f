#!/usr/bin/env bash
# Times whole minihost runs of typical QVPLOT and QVPANEL steps on a large generated CSV file, side
# by side with a bare parse of the same file by libcsv, and prints each as a ratio to the bare parse
# with its peak memory. Not part of ctest: speed goals live here, never in timed tests.
#
#   bench/run_bench.sh [-n RUNS] [-b BUILD_DIR] [-p REF_BUILD_DIR] [-k] [-s CASES] [-d DIR] [ROWS ...]
#
#   -n RUNS       runs of each case; the medians are printed (default 3)
#   -b BUILD_DIR  build folder holding minihost, modules/ and bench/bench_csv_parse
#                 (default: build beside this folder; a Release or RelWithDebInfo build)
#   -p REF_BUILD  compare instead: run each case with BUILD_DIR's minihost and REF_BUILD's paired on
#                 the same rows (one warm-up run each, then RUNS pairs, in the order A B A B) and
#                 print the medians of both and their ratios (BUILD_DIR over REF_BUILD) in CPU, wall
#                 time and peak memory. A ratio above 1 is a cost of the change; a shared machine
#                 moves both sides of a pair alike, so the ratios are steadier than the times.
#   -k            keep the generated files and outputs (their folder is printed)
#   -s CASES      time only these cases (names separated by commas, e.g. scatter,histogram);
#                 the bare parses are always timed
#   -d DIR        take the data files from DIR (a folder kept by -k: DIR/data-ROWS/big.csv, made
#                 with the same -c) where one of the size is there, instead of generating them again
#   ROWS          data sizes; each gets its own table (default 1000000). Several sizes show how
#                 time and memory grow, e.g. 100000 1000000 4000000.
#
# The file has 12 columns: g (text, 10 groups), x, y, b (BY variable, 4 values, sorted), six more
# numeric columns, p (text, 16 panel classes, in no order) and q (text, 128 panel classes); it is
# generated once per size. Per case the table shows the median wall seconds, the median CPU
# seconds (user + system: steadier on a shared machine), wall time as a ratio to the bare parse,
# nanoseconds of wall time per row, the median peak resident memory, the same in bytes a row
# and, for a QVPANEL case (its name starts with "panel"), its wall time and memory as ratios to
# the QVPLOT case named after "vs" (the 128-panel scatter: to the 16-panel one).
#
# Goals at 1,000,000 rows: scatter, group and by within 1.5x the bare parse and at most 150 MiB;
# reg-clm within 2.5x; every case growing no faster than linearly with the rows. QVPANEL cases
# within 1.5x the time and 2x the memory of their QVPLOT case; 128 panels within 1.5x of 16.
# At 10,000,000 rows: histogram and vbar-mean within 1.2x of their cost a row at 1,000,000 rows,
# and peak memory at most 40 bytes a row beyond the columns they load (x: 8 bytes a row; g and
# y: 12; parse+conv holds all twelve columns as doubles, 96).
#
# Many panel classes: with -c CLASSES (e.g. -c 10000) only a VBAR mean over CLASSES panel classes
# (100 panels a page) is timed, on a file of ROWS rows with that many classes.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
runs=3
build=$here/build
keep=0
classes=0
only=""
reuse=""
ref=""
while getopts "n:b:kc:s:d:p:" opt; do
    case $opt in
        n) runs=$OPTARG ;;
        b) build=$OPTARG ;;
        k) keep=1 ;;
        c) classes=$OPTARG ;;
        s) only=$OPTARG ;;
        d) reuse=$OPTARG ;;
        p) ref=$OPTARG ;;
        *) sed -n '2,41p' "$0" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
sizes=("$@")
[[ ${#sizes[@]} -gt 0 ]] || sizes=(1000000)

host=$build/minihost
parse=$build/bench/bench_csv_parse
tools=("$host" "$parse")
[[ -z $ref ]] || tools+=("$ref/minihost")
for tool in "${tools[@]}"; do
    if [[ ! -x $tool ]]; then
        echo "$tool not found: build the tree first (cmake --build $build)" >&2
        exit 2
    fi
done
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time is needed (Debian package time)" >&2; exit 2; }

work=$(mktemp -d /tmp/minihost-bench-XXXXXX)
if [[ $keep -eq 0 ]]; then trap 'rm -rf "$work"' EXIT; else echo "files kept in $work"; fi

# name|QVPLOT case it is compared with ("" none)|program text (the data set is "big")
cases=(
    "scatter||proc qvplot data=big; scatter x=x y=y; run;"
    "panel-scatter|scatter|proc qvpanel data=big; panelby p; scatter x=x y=y; run;"
    "panel128|panel-scatter|proc qvpanel data=big; panelby q; scatter x=x y=y; run;"
    "group||proc qvplot data=big; scatter x=x y=y / group=g; run;"
    "by||proc qvplot data=big; by b; scatter x=x y=y; run;"
    "reg-clm||proc qvplot data=big; reg x=x y=y / clm; run;"
    "panel-reg|reg-clm|proc qvpanel data=big; panelby p; reg x=x y=y / clm; run;"
    "histogram||proc qvplot data=big; histogram x; run;"
    "vbar-mean||proc qvplot data=big; vbar g / response=y stat=mean; run;"
    "panel-vbar|vbar-mean|proc qvpanel data=big; panelby p; vbar g / response=y stat=mean; run;"
)
if [[ $classes -gt 0 ]]; then
    cases=("panel-classes||proc qvpanel data=big; panelby q / columns=10 rows=10; vbar g / response=y stat=mean; run;")
fi
if [[ -n $only ]]; then
    chosen=()
    for entry in "${cases[@]}"; do
        [[ ,$only, == *,"${entry%%|*}",* ]] && chosen+=("$entry")
    done
    [[ ${#chosen[@]} -gt 0 ]] || { echo "no case named in -s $only" >&2; exit 2; }
    cases=("${chosen[@]}")
fi

# Median of the numbers on stdin.
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Runs a command $runs times under /usr/bin/time; sets wall, cpu (seconds) and mib (peak) to the
# medians. Returns non-zero when a run failed.
measure() {
    local name=$1; shift
    local walls=() cpus=() mibs=() failed=0
    for ((r = 1; r <= runs; r++)); do
        if ! /usr/bin/time -f "%e %U %S %M" -o "$work/$name.time" "$@" > "$work/$name.stdout" 2>&1; then
            failed=1
        fi
        read -r w u s m < <(tail -1 "$work/$name.time")
        walls+=("$w")
        cpus+=("$(awk -v u="$u" -v s="$s" 'BEGIN { print u + s }')")
        mibs+=("$(awk -v k="$m" 'BEGIN { printf "%.1f", k / 1024 }')")
    done
    wall=$(printf '%s\n' "${walls[@]}" | median)
    cpu=$(printf '%s\n' "${cpus[@]}" | median)
    mib=$(printf '%s\n' "${mibs[@]}" | median)
    return $failed
}

# One run of a case by the minihost $1 into the folder $3 ($2: the program); appends its wall and
# CPU seconds and peak MiB to the arrays named $4_wall, $4_cpu and $4_mib. Returns non-zero when
# the run failed.
runOnce() {
    local host=$1 prog=$2 out=$3 ok=0 w u s m
    local -n walls_=$4_wall cpus_=$4_cpu mibs_=$4_mib
    /usr/bin/time -f "%e %U %S %M" -o "$out.time" bash -c 'rm -rf "$3" && exec "$1" run "$2" --data "$4" --out "$3"' _ \
        "$host" "$prog" "$out" "$data" > "$out.stdout" 2>&1 || ok=1
    read -r w u s m < <(tail -1 "$out.time")
    walls_+=("$w")
    cpus_+=("$(awk -v u="$u" -v s="$s" 'BEGIN { print u + s }')")
    mibs_+=("$(awk -v k="$m" 'BEGIN { printf "%.1f", k / 1024 }')")
    return $ok
}

# Paired comparison of every case: BUILD_DIR's minihost (A) against REF_BUILD's (B) on the rows of
# $data; prints one line a case with both medians and the ratios A / B.
compareCases() {
    printf '%-13s %8s %8s %6s %8s %8s %6s %9s %9s %6s  %s\n' case cpu_s ref_cpu ratio wall_s ref_wall \
        ratio peak_MiB ref_MiB ratio status
    local entry name versus text status prog r
    for entry in "${cases[@]}"; do
        IFS='|' read -r name versus text <<< "$entry"
        prog=$work/$name.prog
        printf 'options obslimit=%d;\n%s\n' "$rows" "$text" > "$prog"
        status=ok
        a_wall=() a_cpu=() a_mib=() b_wall=() b_cpu=() b_mib=() warm_wall=() warm_cpu=() warm_mib=()
        # Warm-up: page cache and first-run costs, not counted.
        runOnce "$host" "$prog" "$work/a-$rows-$name" warm || status="FAILED (see $work/a-$rows-$name/log.txt)"
        runOnce "$ref/minihost" "$prog" "$work/b-$rows-$name" warm || status="reference FAILED (see $work/b-$rows-$name/log.txt)"
        for ((r = 1; r <= runs; r++)); do
            runOnce "$host" "$prog" "$work/a-$rows-$name" a || status="FAILED (see $work/a-$rows-$name/log.txt)"
            runOnce "$ref/minihost" "$prog" "$work/b-$rows-$name" b || status="reference FAILED (see $work/b-$rows-$name/log.txt)"
        done
        local ac bc aw bw am bm
        ac=$(printf '%s\n' "${a_cpu[@]}" | median); bc=$(printf '%s\n' "${b_cpu[@]}" | median)
        aw=$(printf '%s\n' "${a_wall[@]}" | median); bw=$(printf '%s\n' "${b_wall[@]}" | median)
        am=$(printf '%s\n' "${a_mib[@]}" | median); bm=$(printf '%s\n' "${b_mib[@]}" | median)
        printf '%-13s %8.2f %8.2f %6s %8.2f %8.2f %6s %9s %9s %6s  %s\n' "$name" "$ac" "$bc" \
            "$(awk -v a="$ac" -v b="$bc" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }')" "$aw" "$bw" \
            "$(awk -v a="$aw" -v b="$bw" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }')" "$am" "$bm" \
            "$(awk -v a="$am" -v b="$bm" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }')" "$status"
    done
}

# The peak memory of the last case measured ($mib) in bytes a row of the current size.
bytesPerRow() { awk -v m="$mib" -v n="$rows" 'BEGIN { printf "%.1f", m * 1048576 / n }'; }

for rows in "${sizes[@]}"; do
    data=$work/data-$rows
    mkdir -p "$data"
    if [[ -n $reuse && -s $reuse/data-$rows/big.csv ]]; then
        ln -s "$(cd "$reuse/data-$rows" && pwd)/big.csv" "$data/big.csv"
    else
    awk -v n="$rows" -v nq="$([[ $classes -gt 0 ]] && echo "$classes" || echo 128)" 'BEGIN {
        srand(12345);
        print "g,x,y,b,v5,v6,v7,v8,v9,v10,p,q";
        per = int((n + 3) / 4);
        for (i = 0; i < n; i++) {
            x = rand() * 100;
            printf "grp%d,%.4f,%.4f,%d,%.3f,%.5f,%.3f,%.2f,%.5f,%.4f,p%02d,q%03d\n", int(rand() * 10), x, x * 0.5 + rand() * 20,
                   int(i / per) + 1, rand() * 1000, rand(), rand() * 50 - 25, rand() * 1e4, rand(), rand() * 7,
                   int(rand() * 16), (i < nq ? i : int(rand() * nq));
        }
    }' > "$data/big.csv"
    fi
    bytes=$(stat -L -c %s "$data/big.csv")
    if [[ -n $ref ]]; then
        printf '\n%d rows, 12 columns, %.1f MB; %s against %s, medians of %d pairs after a warm-up\n' \
            "$rows" "$(awk -v b="$bytes" 'BEGIN { print b / 1e6 }')" "$build" "$ref" "$runs"
        compareCases
        continue
    fi
    printf '\n%d rows, 12 columns, %.1f MB; medians of %d runs\n' "$rows" "$(awk -v b="$bytes" 'BEGIN { print b / 1e6 }')" "$runs"
    printf '%-13s %8s %8s %8s %8s %10s %6s %8s %8s  %s\n' case wall_s cpu_s ratio ns/row peak_MiB B/row vs_time vs_mem status

    measure parse "$parse" "$data/big.csv" || { echo "the bare parse failed: $(cat "$work/parse.stdout")" >&2; exit 1; }
    base=$wall
    printf '%-13s %8.2f %8.2f %8.2f %8.0f %10s %6s %8s %8s  %s\n' "bare-parse" "$wall" "$cpu" 1 \
        "$(awk -v w="$wall" -v n="$rows" 'BEGIN { print w * 1e9 / n }')" "$mib" "$(bytesPerRow)" "" "" ok
    # The same parse with every field converted to a double and kept: shown for comparison.
    measure convert "$parse" --convert "$data/big.csv" || { echo "the converting parse failed" >&2; exit 1; }
    printf '%-13s %8.2f %8.2f %8.2f %8.0f %10s %6s %8s %8s  %s\n' "parse+conv" "$wall" "$cpu" \
        "$(awk -v w="$wall" -v b="$base" 'BEGIN { printf "%.2f", (b > 0 ? w / b : 0) }')" \
        "$(awk -v w="$wall" -v n="$rows" 'BEGIN { print w * 1e9 / n }')" "$mib" "$(bytesPerRow)" "" "" ok

    declare -A walls=() mibs=()
    for entry in "${cases[@]}"; do
        IFS='|' read -r name versus text <<< "$entry"
        # OBSLIMIT= raised to the row count: above its default nothing would be drawn.
        printf 'options obslimit=%d;\n%s\n' "$rows" "$text" > "$work/$name.prog"
        status=ok
        out=$work/out-$rows-$name
        if ! measure "$name" bash -c 'rm -rf "$3" && exec "$1" run "$2" --data "$4" --out "$3"' _ \
                "$host" "$work/$name.prog" "$out" "$data"; then
            status="FAILED (see $out/log.txt)"
        elif grep -q "^ERROR\|^WARNING" "$out/log.txt"; then
            status="errors or warnings logged (see $out/log.txt)"
        fi
        ratio=$(awk -v w="$wall" -v b="$base" 'BEGIN { printf "%.2f", (b > 0 ? w / b : 0) }')
        walls[$name]=$wall
        mibs[$name]=$mib
        vs_time="" vs_mem=""
        if [[ -n $versus && -n ${walls[$versus]:-} ]]; then
            vs_time=$(awk -v a="$wall" -v b="${walls[$versus]}" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
            vs_mem=$(awk -v a="$mib" -v b="${mibs[$versus]}" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
        fi
        printf '%-13s %8.2f %8.2f %8s %8.0f %10s %6s %8s %8s  %s\n' "$name" "$wall" "$cpu" "$ratio" \
            "$(awk -v w="$wall" -v n="$rows" 'BEGIN { print w * 1e9 / n }')" "$mib" "$(bytesPerRow)" "$vs_time" "$vs_mem" "$status"
    done
done
