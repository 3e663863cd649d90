#!/bin/sh
# Rewrites every hand record file in tests/golden/ from a fresh seeded run, after a change to the
# deal, the rules or the robots that is meant to change play. Each file's name is its command:
# hands_8_seed4.jsonl is `fivehundred simulate --hands 8 --seed 4 --records`.
#   tools/regenerate_golden.sh [FIVEHUNDRED]   the executable; by default the release build's,
#                                              brought up to date first
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
if [ $# -gt 0 ]; then
  exe=$1
else
  cmake --build "$root/build/release" --target fivehundred >/dev/null
  exe="$root/build/release/fivehundred"
fi
for file in "$root"/tests/golden/*.jsonl; do
  name=$(basename "$file" .jsonl)
  mode=${name%%_*}
  rest=${name#*_}
  count=${rest%%_seed*}
  seed=${rest#*_seed}
  "$exe" simulate --"$mode" "$count" --seed "$seed" --records >"$file.new"
  mv "$file.new" "$file"
  echo "$name: $(wc -l <"$file") hands"
done
