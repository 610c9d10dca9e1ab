# Sourced by the show editor's tests in a real X window (with the tests' arguments DEMO
# STARTER SCREEN): a copy of STARTER, the starting show of `vekcontent --new` (made once for
# all of them by the fixture editor_starter_show_made), in a folder of its own, the
# helpers that wait and look, and start_editor, which opens `demo --edit` over it and
# finds the flash's and the skin's blocks in the timeline. Exit 77 (skipped) without
# xdotool. Every wait polls against a deadline (WAIT_SECONDS each, default 60) generous
# for a loaded machine.
set -u
demo=$1
starter=$2
screen=$3
wait_seconds=${WAIT_SECONDS:-60}
if ! command -v xdotool >/dev/null; then
  echo "SKIPPED: xdotool is not installed"
  exit 77
fi
[ -n "${DISPLAY:-}" ] || { echo "FAILED: no DISPLAY (run under tests/support/with_xvfb.sh)"; exit 1; }

work=$(mktemp -d)
player=""
trap '[ -z "$player" ] || kill "$player" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"
fail() {
  echo "FAILED: $1"
  [ -f demo.log ] && cat demo.log
  exit 1
}
[ -f "$starter/demotest.xml" ] || fail "no starting show in $starter (made by vekcontent --new)"
cp -R "$starter" show || fail "the starting show was not copied"

flash_colour="230 230 120"
skin_colour="200 130 230"

# until_true SECONDS COMMAND...: runs COMMAND until it succeeds, at most that long.
until_true() {
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    # The player may end between the look and this one: what ended it is looked at again.
    kill -0 "$player" 2>/dev/null || "$@" || fail "the player ended early"
    sleep 0.1
  done
}
# logged TEXT [COUNT]: the player's output holds TEXT at least COUNT times (default once).
logged() { [ "$(grep -c "$1" demo.log)" -ge "${2:-1}" ]; }
# player_ends WHAT: the player ends within the wait after WHAT (named if it does not), with exit 0.
player_ends() {
  until_true "$wait_seconds" bash -c "! kill -0 $player 2>/dev/null" || fail "$1 did not end the player"
  wait "$player"
  local status=$?
  player=""
  [ "$status" -eq 0 ] || fail "the player exited with $status"
}
window_found() { window=$(xdotool search --name "my first show" 2>/dev/null | head -n 1); [ -n "$window" ]; }
# block NAME COLOUR: the box "X0 Y0 X1 Y1" of a lane's colour in the timeline of NAME.ppm.
block() { "$screen" find "$1.ppm" $2 $((600 - 210)) 600; }
flash_drawn() { "$screen" shot "$window" "$1.ppm" && block "$1" "$flash_colour" >/dev/null; }

# launch_editor START: the player with the editor over the show paused at START, its
# window found (window) and active.
launch_editor() {
  SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy VEK_BATCH=1 \
    "$demo" --dir show --edit --window --no-dialog --start "$1" >demo.log 2>&1 &
  player=$!
  until_true "$wait_seconds" window_found || fail "the player window did not appear"
  xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
}

# start_editor START: the editor over the show paused at START, its window active and its
# timeline shot as before.ppm; sets flash_x0 flash_y0 flash_x1 flash_y1, skin_x0,
# beat_pixels (the flash starts at 4 s, the skin at 1 s: six beats at 120 a minute) and
# press_y, the row of the flash's block.
start_editor() {
  launch_editor "$1"
  until_true "$wait_seconds" flash_drawn before || fail "no flash block in the timeline"
  read -r flash_x0 flash_y0 flash_x1 flash_y1 < <(block before "$flash_colour")
  read -r skin_x0 _ < <(block before "$skin_colour") || fail "no skin block in the timeline"
  beat_pixels=$(( (flash_x0 - skin_x0) / 6 ))
  [ "$beat_pixels" -ge 8 ] || fail "the timeline is too narrow to drag by a beat ($beat_pixels pixels a beat)"
  press_y=$(( (flash_y0 + flash_y1) / 2 ))
}
