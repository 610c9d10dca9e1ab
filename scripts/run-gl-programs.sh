#!/usr/bin/env bash
# Runs every GL test program of a build once as one process, all its tests in a row (CTest
# runs each test in a process of its own): a test that leans on what an earlier one left
# behind (a file reported once, GL state, a texture) fails here.
#   scripts/run-gl-programs.sh [BUILD_DIR]   (default build/)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${BUILD_DIR:-$root/build}}
build=$(cd "$build" 2>/dev/null && pwd) || { echo "run-gl-programs: no build folder ${1:-}" >&2; exit 2; }
list=$build/gl-programs.txt
[ -s "$list" ] || { echo "run-gl-programs: no list in $build (configure it first)" >&2; exit 2; }
failed=0
while read -r program; do
  [ -n "$program" ] || continue
  if (cd "$build" && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy VEK_BATCH=1 \
        timeout 1200 "$build/bin/$program" --gtest_brief=1 >"$build/$program.whole.log" 2>&1); then
    echo "run-gl-programs: $program passed run whole"
  else
    echo "run-gl-programs: $program FAILED run whole (see $build/$program.whole.log)"
    failed=1
  fi
done <"$list"
exit $failed
