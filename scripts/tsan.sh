#!/usr/bin/env bash
# Builds minihost, the procedure modules and the tests that run work on several threads (the
# thread budget and parts, CSV loading, BY groups, drawing in bands, pictures written in the
# background) with ThreadSanitizer into build-tsan/, runs them, then runs a few programs with
# pages of panels through the command; any race reported fails the run. Run after
# scripts/setup.sh (or scripts/test.sh) has installed the packages.
#
# scripts/tsan.supp may name third-party libraries only (the picture libraries), each with the
# reason; nothing of this project's own is suppressed. JOBS (default: the machine's cores) bounds
# the compilers and test programs run at once.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${JOBS:-$(nproc)}
tests=(test_data test_stats test_draw test_output test_runner)
flags="-fsanitize=thread -fno-omit-frame-pointer"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" -DCMAKE_MODULE_LINKER_FLAGS="$flags" \
    -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
cmake --build build-tsan -j"$jobs" --target minihost zorqvplo zorqvpan "${tests[@]}"

export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1 exitcode=66} suppressions=$(pwd)/scripts/tsan.supp"
logs=build-tsan/test-logs
rm -rf "$logs" && mkdir -p "$logs"
status=0
for name in "${tests[@]}"; do
    program=$(find build-tsan/tests -mindepth 2 -maxdepth 2 -type f -name "$name")
    [ -n "$program" ] || { echo "tsan.sh: $name was not built" >&2; exit 1; }
    echo "$program"
done | xargs -P"$jobs" -I{} bash -c \
    'name=$(basename {}); log="$0/$name.log"
     if (cd "$(dirname {})" && "./$name") > "$log" 2>&1; then echo "passed: $name"; exit 0; fi
     echo "FAILED: $name (whole log: $log)"; grep -A40 "WARNING: ThreadSanitizer" "$log" | head -120 || tail -80 "$log"
     exit 1' "$logs" || status=1

# Pages of panels whose pictures are written while the next page is drawn, on the examples and
# on a few thousand generated rows, each on the machine's threads and on three.
data=build-tsan/tsan-data
mkdir -p "$data"
awk 'BEGIN { srand(7); print "class,kind,x,y";
             for (i = 0; i < 6000; i++) printf "C%d,%s,%d,%.3f\n", i % 12, (i % 3 ? "a" : "b"), i, sin(i / 40) * 10 + rand() }' \
    > "$data/points.csv"
cat > "$data/pages.prog" <<'EOF'
proc qvpanel data=points;
  panelby class / columns=2 rows=2;
  scatter x=x y=y / group=kind;
  series x=x y=y;
run;
proc qvpanel data=points;
  panelby class kind / columns=3 rows=1;
  reg x=x y=y / clm;
run;
proc qvplot data=points;
  histogram y;
  density y;
run;
EOF
run() {  # name program data-folder [options...]
    local name=$1 program=$2 folder=$3
    shift 3
    local out=build-tsan/runs/$name log=$logs/run-$name.log
    rm -rf "$out"
    if build-tsan/minihost run "$program" --data "$folder" --out "$out" --clock 2026-01-01T00:00 \
        --module QVPLOT=build-tsan/modules/zorqvplo.so --module QVPANEL=build-tsan/modules/zorqvpan.so "$@" \
        > "$log" 2>&1; then
        echo "passed: run $name"
    else
        echo "FAILED: run $name (whole log: $log)"; grep -A40 "WARNING: ThreadSanitizer" "$log" | head -120 || tail -40 "$log"
        status=1
    fi
}
run panels examples/panels.prog examples
run panels-3 examples/panels.prog examples --threads 3
run pages "$data/pages.prog" "$data"
run pages-3 "$data/pages.prog" "$data" --threads 3 --format png --resolution 144
exit $status
