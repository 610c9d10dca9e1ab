# Sourced by the window tests of the value tracks' lanes, after editor_session_under_xvfb.sh:
# the starting show with the white flash's alpha bound to the track "white.alpha", the
# editor paused at 4.6 s on it, a double click on the lane, and the checks of the picture.

start=4.6
show_width=540
show_height=300
lane_colour="28 30 38"
head_colour="255 60 60"
# lane NAME: the box "X0 Y0 X1 Y1" of the track's lane in NAME.ppm (under the event lanes).
lane() { "$screen" find "$1.ppm" $lane_colour 300 600; }
lane_drawn() { "$screen" shot "$window" "$1.ppm" && lane "$1" >/dev/null; }

# bind_white_alpha: the tracks file from standard input (kept as original.xml), and the
# script naming it with the flash's alpha bound to "white.alpha".
bind_white_alpha() {
  cat >show/sync.xml
  cp show/sync.xml original.xml
  sed -i 's/bpm="120">/bpm="120" tracks="sync.xml">/; s/<object class="flash" name="white"/<object class="flash" name="white" alpha="@white.alpha"/' show/demotest.xml
  grep -q 'tracks="sync.xml"' show/demotest.xml && grep -q 'alpha="@white.alpha"' show/demotest.xml ||
    fail "the starting show's script is not as this test expects"
}

# open_lane WHY: the editor at $start, its timeline shot as before.ppm; sets lane_x0 lane_y0
# lane_x1 lane_y1 and head_x, the play head on the lane. WHY names a lane that is missing.
open_lane() {
  launch_editor "$start"
  until_true "$wait_seconds" lane_drawn before || fail "$1"
  read -r lane_x0 lane_y0 lane_x1 lane_y1 < <(lane before)
  read -r head_x _ < <("$screen" find before.ppm $head_colour "$lane_y0" "$lane_y1") || fail "no play head on the lane"
}

# double_click_lane Y: a double click just before the play head at row Y of the window;
# sets row and value, the key the editor says it added.
double_click_lane() {
  local click_x=$((head_x - 6))
  [ "$click_x" -gt "$lane_x0" ] || fail "the play head is not on the lane ($head_x, lane from $lane_x0)"
  xdotool mousemove --window "$window" "$click_x" "$1" click --repeat 2 --delay 20 1
  until_true "$wait_seconds" logged "a key of white.alpha at row" || fail "the double click did not add a key"
  local line
  line=$(grep -o 'a key of white.alpha at row [0-9]* ([^)]*)' demo.log | head -n 1)
  row=$(echo "$line" | sed 's/.* row \([0-9]*\) .*/\1/')
  value=$(echo "$line" | sed 's/.*(\(.*\))/\1/')
}

# changed: the paused show's picture (after.ppm) differs from before.ppm.
changed() {
  "$screen" shot "$window" after.ppm || return 1
  ! "$screen" same before.ppm after.ppm "$show_width" "$show_height" >/dev/null
}

# save_tracks: Ctrl+S saves the tracks file.
save_tracks() {
  xdotool key ctrl+s
  until_true "$wait_seconds" logged "saved sync.xml" || fail "Ctrl+S did not save the tracks"
}

# straight_run_agrees: the saved show, played straight to $start, draws after.ppm.
straight_run_agrees() {
  SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy VEK_BATCH=1 \
    "$demo" --dir show --window --no-dialog --start "$start" --fixed-fps 250 --frames 1 --capture "$work/straight" \
    >straight.log 2>&1 ||
    { cat straight.log; fail "the straight run"; }
  "$screen" same after.ppm straight/frame000001.ppm "$show_width" "$show_height" ||
    fail "the show's picture beside the editor is not the straight run's of the saved tracks"
}
