#!/usr/bin/env bash
# Takes the README's picture of the show editor (docs/show-editor.png): the show in SHOW_DIR
# opened with `demo --edit` at 4.2 s in a real window, its first flash selected with the
# pointer once the music's waveform is drawn, and the window's pixels turned into a PNG.
# Run under tests/support/with_xvfb.sh (scripts/make-pictures.sh does); needs xdotool.
#   scripts/editor-picture.sh SHOW_DIR OUT.png
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${VEK_BIN_DIR:-${BUILD_DIR:-$root/build}/bin}
show=$1
out=$2
work=$(mktemp -d)
player=""
trap '[ -z "$player" ] || kill "$player" 2>/dev/null; rm -rf "$work"' EXIT

SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy VEK_BATCH=1 \
  "$bin/demo" --dir "$show" --edit --window --no-dialog --start 4.2 >"$work/demo.log" 2>&1 &
player=$!
# waits_for TEST...: polls the test for a minute at most.
waits_for() {
  local deadline=$((SECONDS + 60))
  until "$@"; do
    if [ "$SECONDS" -ge "$deadline" ] || ! kill -0 "$player" 2>/dev/null; then
      cat "$work/demo.log"; echo "editor-picture.sh: gave up waiting for $*" >&2; exit 1
    fi
    sleep 0.2
  done
}
window_found() { window=$(xdotool search --name "vek sample show" 2>/dev/null | head -n 1); [ -n "$window" ]; }
# The timeline's colours: a flash block, the waveform (in its lower half: the show's track
# lanes make it taller).
shows() { "$bin/editor_screen" shot "$window" "$work/editor.ppm" && "$bin/editor_screen" find "$work/editor.ppm" "$@" >/dev/null; }
selected() { grep -q "selected" "$work/demo.log"; }

waits_for window_found
waits_for shows 230 230 120 300 600
waits_for shows 90 170 110 300 600
read -r x0 y0 x1 y1 < <("$bin/editor_screen" find "$work/editor.ppm" 230 230 120 300 600)
xdotool mousemove --window "$window" $((x0 + 2)) $(((y0 + y1) / 2)) click 1
waits_for selected
# The side panel's title bar, which the selection opens.
waits_for shows 10 10 10 0 20
"$bin/editor_screen" shot "$window" "$work/editor.ppm"
xdotool keydown Escape
waits_for bash -c "! kill -0 $player 2>/dev/null"
xdotool keyup Escape
player=""
"$bin/vekframe" "$work/editor.ppm" "$out"
