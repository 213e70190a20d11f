#!/bin/bash
# Run from a scratch copy of this folder, minihost on the PATH. big.csv is replaced by other.csv
# (renamed over it) while step 1 runs, as another program might while a long run goes on.
set -u
python3 gen.py
rm -rf out
minihost run program.qv --data . --out out > err.txt 2>&1 &
run=$!
# Step 1 has read the file once its template is written; it then draws for a while.
while [ ! -f out/step1/template.txt ] && kill -0 "$run" 2>/dev/null; do sleep 0.05; done
mv other.csv big.csv
wait "$run"
status=$?
echo "exit=$status (a signal gives 128 and more)"
grep -E "^(ERROR|NOTE 990/1 )" out/log.txt | cut -c1-220
