#!/usr/bin/env bash
# Sets up, builds and runs every example program; results go to out/examples/<name>/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
status=0
for program in examples/*.prog; do
  [ -e "$program" ] || continue
  name=$(basename "$program" .prog)
  echo "== $name"
  ./build/minihost run "$program" --data examples --out "out/examples/$name" \
      --module QVPLOT=build/modules/zorqvplo.so --module QVPANEL=build/modules/zorqvpan.so || status=1
done
exit $status
