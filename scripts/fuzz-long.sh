#!/usr/bin/env bash
# Runs every libFuzzer target of the fuzz build (build-fuzz/, made by scripts/fuzz.sh) with a
# fresh random seed, sharing a total time among them, one after another at the lowest
# priority. Usage: scripts/fuzz-long.sh [TOTAL_SECONDS] (default 1800).
# Each target works in a scratch folder seeded with its corpus; an input that crashes,
# leaks or hangs it is kept in tests/fuzz-findings/TARGET/, which the target's CTest run
# replays from then on (mend the fault, keep the input). Prints one line per target and
# exits 1 when anything was found.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-fuzz}
total=${1:-1800}
list=$build/fuzz-targets.txt
if [ ! -s "$list" ]; then
  echo "fuzz-long: no fuzz targets in $build: run scripts/fuzz.sh first" >&2
  exit 2
fi
count=$(grep -c . "$list")
each=$(( total / count ))
[ "$each" -ge 1 ] || each=1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
found=0
while IFS=$'\t' read -r name binary corpus; do
  [ -x "$binary" ] || { echo "fuzz-long: $name: not built" >&2; found=1; continue; }
  work=$scratch/$name
  findings=$root/tests/fuzz-findings/$name
  mkdir -p "$work/corpus" "$work/artifacts"
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work/corpus/" 2>/dev/null
  seed=$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')
  (cd "$work" && SDL_VIDEODRIVER=offscreen VEK_BATCH=1 nice -n 19 "$binary" -seed="$seed" \
     -max_total_time="$each" -max_len=65536 -timeout=10 -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
     "$work/corpus" >"$work/log" 2>&1)
  status=$?
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/log" | grep -o '[0-9]*$' | tail -1)
  [ -n "$runs" ] || runs=$(grep -oE '^#[0-9]+' "$work/log" | tail -1 | tr -d '#')
  new=$(ls "$work/artifacts" | wc -l)
  if [ "$new" -gt 0 ]; then
    mkdir -p "$findings"
    cp "$work/artifacts"/* "$findings/"
    found=1
  fi
  echo "fuzz-long: $name: seed $seed, ${each} s, ${runs:-?} runs, exit $status, $new finding(s)$([ "$new" -gt 0 ] && echo " kept in tests/fuzz-findings/$name")"
done <"$list"
exit $found
