#!/usr/bin/env bash
# Sets up, builds and runs every example program; results go to out/examples/<name>/.
# JOBS=N (default: the machine's cores) bounds the compilers of the build and the programs run
# at once.
set -euo pipefail
cd "$(dirname "$0")/.."
export JOBS=${JOBS:-$(nproc)}
bash scripts/setup.sh
mkdir -p out/examples
run() {
  local program=$1 name
  name=$(basename "$program" .prog)
  if ./build/minihost run "$program" --data examples --out "out/examples/$name" \
      --module QVPLOT=build/modules/zorqvplo.so --module QVPANEL=build/modules/zorqvpan.so \
      >"out/examples/$name.txt" 2>&1; then
    echo "== $name: done"
  else
    echo "== $name: failed"
    cat "out/examples/$name.txt"
    return 1
  fi
}
export -f run
status=0
ls examples/*.prog | xargs -P "$JOBS" -I{} bash -c 'run "$1"' _ {} || status=1
exit $status
