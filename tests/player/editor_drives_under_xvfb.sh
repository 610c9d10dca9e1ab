#!/usr/bin/env bash
# The show editor driven quickly, in a real X window: `demo --edit` on the starting show of
# `vekcontent --new` (the skin at 1-2 s, the white flash at 4 s, 120 beats a minute).
# - A click on the flash, Ctrl+click on the skin: both selected; a drag of the flash by a
#   beat moves both; Ctrl+D duplicates both a beat later.
# - The flash copied and pasted at the play head lands on the flash: a click on the stack
#   picks the one under the top one, a click again the top one.
# - A box drawn from empty lane space selects the blocks it touches; Shift+click selects
#   every event from the one chosen first to the clicked one in time.
# - M adds a marker at the play head; Page Down goes to the next event, Shift+Page Up back
#   to the marker.
# - I and O set a loop from the marker to the next event, L switches it on, Space plays:
#   the play head comes back to the in point.
# - Ctrl+S saves it all, and `demo --check` says nothing of the marker.
# Run under tests/support/with_xvfb.sh.
source "$(dirname "$0")/editor_session_under_xvfb.sh" "$@"

start_editor 4.6
read -r skin_x0 skin_y0 skin_x1 skin_y1 < <(block before "$skin_colour")
flash_x=$(( (flash_x0 + flash_x1) / 2 ))
skin_x=$(( (skin_x0 + skin_x1) / 2 ))
skin_y=$(( (skin_y0 + skin_y1) / 2 ))

# press X Y LOGGED [COUNT]: the button goes down there and stays until the editor logged
# LOGGED (COUNT times in all).
press() {
  xdotool mousemove --window "$window" "$1" "$2" mousedown 1
  until_true "$wait_seconds" logged "$3" "${4:-1}" || fail "the press at $1,$2 did not log: $3"
}
# release SELECTED: the button goes up, and the editor says what is selected then (a frame
# has seen the release, so the next press is a press of its own).
releases=0
release() {
  releases=$((releases + 1))
  xdotool mouseup 1
  until_true "$wait_seconds" logged "editor: selected:" "$releases" || fail "the release was not seen"
  [ "$(grep "editor: selected:" demo.log | tail -n 1)" = "demo: editor: selected: $1" ] ||
    fail "selected after the release: $(grep "editor: selected:" demo.log | tail -n 1), not $1"
}

# Two selected, dragged as one.
press "$flash_x" "$press_y" 'FX 4 selected (flash "white" at 4 s)'
release "FX 4"
xdotool keydown ctrl
press "$skin_x" "$skin_y" "FX 3 added to the selection"
release "FX 3 FX 4"
xdotool keyup ctrl
press "$flash_x" "$press_y" 'FX 4 selected (flash "white" at 4 s)' 2
xdotool mousemove --window "$window" "$(( flash_x + beat_pixels / 2 ))" "$press_y"
xdotool mousemove --window "$window" "$(( flash_x + beat_pixels ))" "$press_y"
release "FX 3 FX 4"
until_true "$wait_seconds" logged "the edited events read at" || fail "the drag was not applied"
xdotool key ctrl+d
until_true "$wait_seconds" logged "the edited events read at" 2 || fail "Ctrl+D was not applied"
xdotool key ctrl+s
until_true "$wait_seconds" logged "saved demotest.xml" || fail "Ctrl+S did not save"
for saved in 'name="plasma" start="1.5" end="2.5"' 'name="plasma" start="2" end="3"' \
             'name="white" start="4.5" end="4.5"' 'name="white" start="5" end="5"'; do
  grep -qF "$saved" show/demotest.xml || fail "no event with $saved: $(grep -E 'plasma|white' show/demotest.xml)"
done

# A stack: the flash pasted on itself (the play head, 4.6 s, is on the beat at 4.5 s).
flash_x=$(( flash_x + beat_pixels ))
press "$flash_x" "$press_y" 'FX 5 selected (flash "white" at 4.5 s)'
release "FX 5"
xdotool key ctrl+c
until_true "$wait_seconds" logged 'copied FX 5 (flash "white")' || fail "Ctrl+C did not copy the flash"
xdotool key ctrl+v
until_true "$wait_seconds" logged "pasted FX 6 at 4.5 s" || fail "Ctrl+V did not paste the flash on itself"
press "$flash_x" "$press_y" 'FX 6 selected (flash "white" at 4.5 s)'
release "FX 5"
logged 'FX 5 selected (flash "white" at 4.5 s, the next one stacked there)' ||
  fail "a click on the stack did not pick the flash under the pasted one"
press "$flash_x" "$press_y" 'FX 5 selected (flash "white" at 4.5 s)' 2
release "FX 6"

# A box from empty lane space left of the skins to the stacked flashes takes the skin, its
# copy and both flashes, not the copy of the flash a beat later; Shift+click from the skin
# to that copy takes every event between them in time.
press "$(( skin_x0 - beat_pixels / 2 ))" "$skin_y" "on no event"
xdotool mousemove --window "$window" "$(( flash_x - beat_pixels / 4 ))" "$(( (skin_y + press_y) / 2 ))"
xdotool mousemove --window "$window" "$(( flash_x + 2 ))" "$press_y"
release "FX 3 FX 4 FX 5 FX 6"
press "$(( skin_x + beat_pixels / 2 ))" "$skin_y" 'FX 3 selected (skin "plasma" at 1.5 s)'
release "FX 3"
xdotool keydown shift
press "$(( flash_x + beat_pixels ))" "$press_y" 'FX 7 selected (flash "white" at 5 s)'
release "FX 3 FX 4 FX 5 FX 6 FX 7"
xdotool keyup shift

# A marker, and the keys that go from event to event and to the marker.
xdotool key m
until_true "$wait_seconds" logged 'marker "marker 1" at 4.5 s' || fail "M did not add a marker at the play head"
xdotool key Page_Down
until_true "$wait_seconds" logged 'the play head to FX 7 (flash "white") at 5 s' || fail "Page Down did not go to the next event"
xdotool key shift+Page_Up
until_true "$wait_seconds" logged 'the play head to marker "marker 1" at 4.5 s' || fail "Shift+Page Up did not go to the marker"

# The loop: in at the marker, out at the next event, on, and played.
xdotool key i
until_true "$wait_seconds" logged "loop from 4.5 s to not set" || fail "I did not set the loop's in point"
xdotool key Page_Down
until_true "$wait_seconds" logged 'the play head to FX 7 (flash "white") at 5 s' 2 || fail "Page Down did not go on"
xdotool key o
until_true "$wait_seconds" logged "loop from 4.5 s to 5 s (L loops)" || fail "O did not set the loop's out point"
xdotool key l
until_true "$wait_seconds" logged "the loop is on" || fail "L did not switch the loop on"
xdotool key shift+Page_Up
until_true "$wait_seconds" logged 'the play head to marker "marker 1" at 4.5 s' 2 || fail "Shift+Page Up did not go back"
xdotool key space
until_true "$wait_seconds" logged "the loop goes back to 4.5 s" || fail "the playing show did not loop at the out point"
xdotool key space

xdotool key ctrl+s
until_true "$wait_seconds" logged "saved demotest.xml" 2 || fail "the second Ctrl+S did not save"
grep -qF '<marker start="4.5" name="marker 1"/>' show/demotest.xml || fail "the marker was not saved: $(cat show/demotest.xml)"
xdotool key Escape
player_ends "Escape"

SDL_AUDIODRIVER=dummy VEK_BATCH=1 "$demo" --dir show --check >check.log 2>&1
! grep -q marker check.log || { cat check.log; fail "demo --check warns about the marker"; }
echo "several events selected and moved, a stack reached, a marker, the steps and the loop work"
