#!/usr/bin/env bash
# Builds every test with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ and runs
# them; any finding fails the run. Run after scripts/setup.sh (or scripts/test.sh) has installed
# the packages. The Google Benchmark targets are left out of this build.
#
# Each test program runs whole (all its cases in one process, the programs side by side): a
# sanitized process is slow to start, and one per test case would cost minutes. Tests that are
# not test programs (their names have no '.') still run through ctest.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build-asan -G Ninja -DZOR_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g0" -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
cmake --build build-asan -j"$(nproc)"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:check_initialization_order=1:strict_string_checks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$(pwd)/fuzz/lsan.supp:print_suppressions=0}"
logs=build-asan/test-logs
rm -rf "$logs" && mkdir -p "$logs"
programs=$(find build-asan/tests -mindepth 2 -maxdepth 2 -type f -executable -name 'test_*' | sort)
[ -n "$programs" ] || { echo "sanitize.sh: no test programs built" >&2; exit 1; }
status=0
printf '%s\n' $programs | xargs -P"$(nproc)" -I{} bash -c \
    'name=$(basename {}); log="$0/$name.log"
     if (cd "$(dirname {})" && "./$name") > "$log" 2>&1; then echo "passed: $name"; exit 0; fi
     echo "FAILED: $name (whole log: $log)"; tail -80 "$log"; exit 1' "$logs" || status=1
# The sweep's CI sample (sweep_sample: some thousands of generated programs) would cost tens of
# minutes sanitized; here a smaller sample of the same draw (two programs per plot statement of
# each procedure) runs instead, held to the same list of known violations.
ctest --test-dir build-asan --output-on-failure -j"$(nproc)" -E '\.|^sweep_sample$' || status=1
build-asan/tests/sweep/sweep --sample --per-statement 2 --jobs "$(nproc)" --timeout 600 \
    --known tests/sweep/known_violations.txt --out build-asan/sweep-sample > "$logs/sweep.log" 2>&1 ||
    { echo "FAILED: sweep sample (whole log: $logs/sweep.log)"; tail -80 "$logs/sweep.log"; status=1; }
exit $status
