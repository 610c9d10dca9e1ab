#!/usr/bin/env bash
# The show editor's keys and questions as a maker meets them, in a real X window: `demo
# --edit` on the starting show of `vekcontent --new`.
# - The white flash dragged a beat right and Ctrl+S typed at once, before the editor has
#   drawn a frame since the release: the save happens, and the title's unsaved mark goes.
# - In the toolbar's tempo field: Ctrl+A selects the text, so 100 typed over it is the tempo
#   (not "120.00100"); Ctrl+S typed while the field still has the keyboard saves.
# - Another drag, unsaved: the title says so, the autosave file appears beside the script;
#   Ctrl+C and Ctrl+V copy the flash and paste it at the play head;
#   Escape asks instead of ending, Escape goes back, the window's close button asks again,
#   and D discards: the player ends, the script is the one last saved, the autosave is gone.
# Run under tests/support/with_xvfb.sh.
source "$(dirname "$0")/editor_session_under_xvfb.sh" "$@"

unsaved_mark="(unsaved edits)"
# The tempo field in the timeline's toolbar (the window is 800 x 600, the timeline its
# bottom 210 rows): after the buttons Play, Undo, Redo, Save, Add, Duplicate and Delete in
# the editor's font, 7 pixels a character; its text starts at x 362.
bpm_x=390
bpm_y=407

title_marked() { xdotool getwindowname "$window" | grep -qF "$unsaved_mark"; }
title_clean() { ! title_marked; }

start_editor 4.6
title_clean || fail "the title is marked before any edit: $(xdotool getwindowname "$window")"

# drag FROM_X TO_X: the pointer takes the block at FROM_X and lets it go at TO_X.
drag() {
  xdotool mousemove --window "$window" "$1" "$press_y" mousedown 1
  until_true "$wait_seconds" logged "$3" || fail "the press did not take the flash"
  xdotool mousemove --window "$window" "$(( ($1 + $2) / 2 ))" "$press_y"
  xdotool mousemove --window "$window" "$2" "$press_y" mouseup 1
}

# A drag, and Ctrl+S at once.
press_x=$(( (flash_x0 + flash_x1) / 2 ))
drop_x=$(( press_x + beat_pixels + beat_pixels / 4 ))
drag "$press_x" "$drop_x" 'FX 4 selected (flash "white" at 4 s)'
xdotool key ctrl+s
until_true "$wait_seconds" logged "saved demotest.xml" || fail "Ctrl+S right after the drag did not save"
grep -q 'name="white" start="4.5" end="4.5"' show/demotest.xml || fail "the flash was not saved at 4.5 s: $(grep white show/demotest.xml)"
until_true "$wait_seconds" title_clean || fail "the title stayed marked after the save"

# The tempo field: a click gives it the keyboard with its text selected; End lets the
# selection go, Ctrl+A selects it again, 100 typed over it and Enter set the tempo. Then
# Ctrl+S with the field holding the keyboard, and Escape, which only lets the field go.
# The colour at a spot of the field's text tells selected (the selection's blue, above 110
# in blue) from not (the field's dark blue, about 76, shaded a little by the show's picture
# under the panel).
text_selected() {
  local r g b
  "$screen" shot "$window" field.ppm || return 2
  read -r r g b < <("$screen" pixel field.ppm "$bpm_text_x" "$bpm_text_y") || return 2
  [ "$b" -gt 110 ]
}
text_not_selected() {
  text_selected
  [ $? -eq 1 ]
}
bpm_text_x=365
bpm_text_y=401
xdotool mousemove --window "$window" "$bpm_x" "$bpm_y"
text_not_selected || fail "the tempo field's text is selected before a click"
xdotool click 1
until_true "$wait_seconds" text_selected || fail "a click on the tempo field did not give it the keyboard"
xdotool key End
until_true "$wait_seconds" text_not_selected || fail "End did not let the selection go"
xdotool key ctrl+a
until_true "$wait_seconds" text_selected || fail "Ctrl+A did not select the field's text"
xdotool type 100
xdotool key Return
until_true "$wait_seconds" title_marked || fail "Enter in the tempo field made no edit"
xdotool click 1
until_true "$wait_seconds" text_selected || fail "the second click did not give the field the keyboard"
xdotool key ctrl+s
until_true "$wait_seconds" logged "saved demotest.xml" 2 || fail "Ctrl+S in the tempo field did not save"
grep -q 'bpm="100"' show/demotest.xml || fail "the tempo typed over the selected text is not 100: $(grep bpm show/demotest.xml)"
until_true "$wait_seconds" title_clean || fail "the title stayed marked after the save"
xdotool key Escape
until_true "$wait_seconds" text_not_selected || fail "Escape did not let the field go"
kill -0 "$player" 2>/dev/null || fail "Escape in a field ended the player"

# An unsaved drag (the flash is at 4.5 s; 100 beats a minute now, so it snaps where it may).
until_true "$wait_seconds" flash_drawn moved || fail "no flash block after the save"
read -r flash_x0 _ flash_x1 _ < <(block moved "$flash_colour")
press_x=$(( (flash_x0 + flash_x1) / 2 ))
drag "$press_x" "$(( press_x + 3 * beat_pixels ))" 'FX 4 selected (flash "white" at 4.5 s)'
until_true "$wait_seconds" logged "the edited events read at" 2 || fail "the second drag was not applied"
until_true "$wait_seconds" title_marked || fail "no unsaved mark in the title: $(xdotool getwindowname "$window")"
until_true "$wait_seconds" test -f show/demotest.xml.autosave || fail "no autosave beside the script"
saved=$(cat show/demotest.xml)
# Outside the fields, Ctrl+C and Ctrl+V copy the selected flash and paste it at the play head
# (4.6 s, on the beat of 100 a minute: 4.8 s).
xdotool key ctrl+c
until_true "$wait_seconds" logged 'copied FX 4 (flash "white")' || fail "Ctrl+C did not copy the selected flash"
xdotool key ctrl+v
until_true "$wait_seconds" logged "pasted FX [0-9]* at 4.8 s" || fail "Ctrl+V did not paste the flash at the play head"

xdotool key Escape
until_true "$wait_seconds" logged "unsaved edits: S saves them" || fail "Escape did not ask"
xdotool key Escape
until_true "$wait_seconds" logged "back to editing" || fail "Escape did not go back"
"$screen" close "$window" || fail "the close request could not be sent"
until_true "$wait_seconds" logged "unsaved edits: S saves them" 2 || fail "closing the window did not ask"
xdotool key d
player_ends "Discard"
[ "$(cat show/demotest.xml)" = "$saved" ] || fail "the discarded edit reached the script"
[ ! -e show/demotest.xml.autosave ] || fail "the autosave was left after Discard"
echo "Ctrl+S after a drag and in a field, Ctrl+A, the unsaved mark, the autosave and the questions work"
