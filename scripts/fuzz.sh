#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, address and undefined-behaviour sanitizers) into
# build-fuzz/ and runs each one for SECONDS (default 600) from its seed corpus fuzz/corpus/<target>/.
# Inputs that once failed (fuzz/regressions/<target>/) are replayed first. New inputs found go to
# build-fuzz/corpus/<target>/, failing inputs to build-fuzz/artifacts/<target>/. Exits 1 when any
# target finds a fault. Run after scripts/setup.sh has installed the packages.
#
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]    TARGET: program, csv, template (default all)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-600}
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(program csv template)
case "$seconds" in ''|*[!0-9]*) echo "fuzz.sh: SECONDS must be a whole number, not '$seconds'" >&2; exit 2;; esac

cmake -S . -B build-fuzz -G Ninja -DZOR_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g0" \
    -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]/#/fuzz_}"

# Scratch and temporary folders of the targets stay inside build-fuzz/, also after a crash.
export TMPDIR="$root/build-fuzz/tmp"
rm -rf "$TMPDIR" && mkdir -p "$TMPDIR"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/fuzz/lsan.supp:print_suppressions=0}"

failed=()
for t in "${targets[@]}"; do
  exe="$root/build-fuzz/fuzz/fuzz_$t"
  [ -x "$exe" ] || { echo "fuzz.sh: no target '$t'" >&2; exit 2; }
  corpus="$root/build-fuzz/corpus/$t"
  artifacts="$root/build-fuzz/artifacts/$t/"
  mkdir -p "$corpus" "$artifacts"
  options=(-timeout=20 -rss_limit_mb=2048 -artifact_prefix="$artifacts" -print_final_stats=1)
  regressions=("$root/fuzz/regressions/$t"/*)
  if [ -e "${regressions[0]}" ]; then
    echo "== fuzz_$t: replaying ${#regressions[@]} regression inputs"
    "$exe" "${options[@]}" "${regressions[@]}" || { failed+=("$t (regression)"); continue; }
  fi
  echo "== fuzz_$t: ${seconds} s"
  "$exe" "${options[@]}" -max_total_time="$seconds" "$corpus" "$root/fuzz/corpus/$t" || failed+=("$t")
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz.sh: faults found by: ${failed[*]} (inputs in build-fuzz/artifacts/)" >&2
  exit 1
fi
echo "fuzz.sh: no fault found"
