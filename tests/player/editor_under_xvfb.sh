#!/usr/bin/env bash
# The show editor as a maker uses it, in a real X window: `demo --edit` on the starting
# show of `vekcontent --new`, paused at 4.6 s; the white flash at 4 s dragged to the next
# beat (4.5 s at the show's 120 beats a minute) with the pointer, Ctrl+S. Then the script
# on disk has the flash at 4.5 s and nothing else changed, the script before is kept as
# demotest.xml~, the timeline is at the bottom of the window with the flash's block moved,
# and the show above the editor's panels is the picture a straight run shows at 4.6 s with
# the saved script.
# Run under tests/support/with_xvfb.sh.
source "$(dirname "$0")/editor_session_under_xvfb.sh" "$@"
cp show/demotest.xml original.xml

start=4.6
# The editor's panels: the timeline's 210 rows at the bottom, the side panel's 260 columns
# on the right. The show's picture is compared above and left of them.
show_width=540
show_height=390
start_editor "$start"
press_x=$(( (flash_x0 + flash_x1) / 2 ))
# Dragged a little more than a beat: snapping puts it on the beat.
drop_x=$(( press_x + beat_pixels + beat_pixels / 4 ))

xdotool mousemove --window "$window" "$press_x" "$press_y" mousedown 1
until_true "$wait_seconds" logged 'FX 4 selected (flash "white" at 4 s)' || fail "the press did not take the flash"
xdotool mousemove --window "$window" "$((press_x + beat_pixels / 2))" "$press_y"
xdotool mousemove --window "$window" "$drop_x" "$press_y" mouseup 1
until_true "$wait_seconds" logged "the edited events read at" || fail "the drag was not applied to the show"
xdotool key ctrl+s
until_true "$wait_seconds" logged "saved demotest.xml" || fail "Ctrl+S did not save"
until_true "$wait_seconds" flash_drawn after || fail "no flash block after the drag"
# The wheel over the timeline zooms in about the pointer: blocks move apart.
read -r moved_x0 _ < <(block after "$flash_colour")
read -r skin_after_x0 _ < <(block after "$skin_colour")
zoomed_in() {
  "$screen" shot "$window" zoomed.ppm || return 1
  local flash skin
  read -r flash _ < <(block zoomed "$flash_colour") || return 1
  read -r skin _ < <(block zoomed "$skin_colour") || return 1
  [ $((flash - skin)) -gt $((moved_x0 - skin_after_x0 + beat_pixels)) ]
}
xdotool mousemove --window "$window" "$drop_x" "$press_y" click 4
until_true "$wait_seconds" zoomed_in || fail "the wheel did not zoom the timeline"
# Held until the player ends: a press and release that arrive together between two frames
# leave no key down for the frame to see.
xdotool keydown Escape
player_ends "Escape"
xdotool keyup Escape

# The script: the flash at 4.5 s (its hold along), one line changed, the one before kept.
grep -q 'name="white" start="4.5" end="4.5"' show/demotest.xml || fail "the flash was not saved at 4.5 s: $(grep white show/demotest.xml)"
changed=$(diff original.xml show/demotest.xml | grep -c '^>')
[ "$changed" -eq 1 ] || fail "$changed lines changed instead of one"
cmp -s original.xml show/demotest.xml~ || fail "demotest.xml~ is not the script before"

# The window: the flash's block moved right by a beat in the timeline at the bottom.
[ "$((moved_x0 - flash_x0 - beat_pixels))" -ge -2 ] && [ "$((moved_x0 - flash_x0 - beat_pixels))" -le 2 ] ||
  fail "the flash block moved from x $flash_x0 to $moved_x0, not by a beat ($beat_pixels pixels)"

# The show's picture: a straight run of the saved script at the same time, on the virtual
# clock so that its first frame is drawn exactly there (250 passes a second, as the paused
# editor's show was run to its time).
SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy VEK_BATCH=1 \
  "$demo" --dir show --window --no-dialog --start "$start" --fixed-fps 250 --frames 1 --capture "$work/straight" \
  >straight.log 2>&1 ||
  { cat straight.log; fail "the straight run"; }
"$screen" same after.ppm straight/frame000001.ppm "$show_width" "$show_height" ||
  fail "the show's picture beside the editor is not the straight run's"
# ...which the moved flash changed: the picture before the drag is not it.
if "$screen" same before.ppm straight/frame000001.ppm "$show_width" "$show_height" >/dev/null; then
  fail "the picture before the drag is the same: the comparison cannot see the flash"
fi
echo "the flash moved to 4.5 s, saved, and the show's picture is the straight run's"
