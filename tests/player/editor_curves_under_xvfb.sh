#!/usr/bin/env bash
# A value track shaped in the show editor, in a real X window: the starting show of
# `vekcontent --new` with the white flash's alpha bound to the track "white.alpha" (0 up to
# row 8, then 1: the flash is drawn from 0.5 s on), `demo --edit` paused at 4.6 s (row 73).
# A double click on the track's lane just before the play head, at the foot of the lane
# (the lowest value it shows, below 0), adds a key there: the flash goes off in the paused
# show's picture at once. Ctrl+S writes the tracks file with that key and only that line
# added, keeps the file before as sync.xml~, and a straight run of the saved show draws the
# picture the editor showed.
# Run under tests/support/with_xvfb.sh.
source "$(dirname "$0")/editor_session_under_xvfb.sh" "$@"

cat >show/sync.xml <<'EOF'
<?xml version="1.0" encoding="utf-8"?>
<sync rows="256">
    <tracks>
        <track name="white.alpha">
            <key row="0" value="0" interpolation="0"/>
            <key row="8" value="1" interpolation="0"/>
        </track>
    </tracks>
</sync>
EOF
cp show/sync.xml original.xml
sed -i 's/bpm="120">/bpm="120" tracks="sync.xml">/; s/<object class="flash" name="white"/<object class="flash" name="white" alpha="@white.alpha"/' show/demotest.xml
grep -q 'tracks="sync.xml"' show/demotest.xml && grep -q 'alpha="@white.alpha"' show/demotest.xml ||
  fail "the starting show's script is not as this test expects"

start=4.6
show_width=540
show_height=300
lane_colour="28 30 38"
head_colour="255 60 60"
# lane NAME: the box "X0 Y0 X1 Y1" of the track's lane in NAME.ppm (under the event lanes).
lane() { "$screen" find "$1.ppm" $lane_colour 300 600; }
lane_drawn() { "$screen" shot "$window" "$1.ppm" && lane "$1" >/dev/null; }

SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy VEK_BATCH=1 \
  "$demo" --dir show --edit --window --no-dialog --start "$start" >demo.log 2>&1 &
player=$!
until_true "$wait_seconds" window_found || fail "the player window did not appear"
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
until_true "$wait_seconds" lane_drawn before || fail "no track lane in the timeline"
read -r lane_x0 lane_y0 lane_x1 lane_y1 < <(lane before)
read -r head_x _ < <("$screen" find before.ppm $head_colour "$lane_y0" "$lane_y1") || fail "no play head on the lane"

# Just before the play head (a row or two earlier), at the lane's foot.
click_x=$((head_x - 6))
click_y=$((lane_y1 - 4))
[ "$click_x" -gt "$lane_x0" ] || fail "the play head is not on the lane ($head_x, lane from $lane_x0)"
xdotool mousemove --window "$window" "$click_x" "$click_y" click --repeat 2 --delay 20 1
until_true "$wait_seconds" logged "a key of white.alpha at row" || fail "the double click did not add a key"
line=$(grep -o 'a key of white.alpha at row [0-9]* ([^)]*)' demo.log | head -n 1)
row=$(echo "$line" | sed 's/.* row \([0-9]*\) .*/\1/')
value=$(echo "$line" | sed 's/.*(\(.*\))/\1/')
[ "$row" -gt 8 ] && [ "$row" -le 73 ] || fail "the key is at row $row, not just before the play head (row 73)"
awk -v v="$value" 'BEGIN { exit !(v < 0) }' || fail "the key's value $value is not below 0 (the lane's foot)"

# The flash is off in the paused picture once the key is there.
changed() {
  "$screen" shot "$window" after.ppm || return 1
  ! "$screen" same before.ppm after.ppm "$show_width" "$show_height" >/dev/null
}
until_true "$wait_seconds" changed || fail "the show's picture did not follow the new key"

xdotool key ctrl+s
until_true "$wait_seconds" logged "saved sync.xml" || fail "Ctrl+S did not save the tracks"
grep -q "<key row=\"$row\" value=\"-" show/sync.xml || fail "the key is not in the saved file: $(cat show/sync.xml)"
added=$(diff original.xml show/sync.xml | grep -c '^>')
removed=$(diff original.xml show/sync.xml | grep -c '^<')
[ "$added" -eq 1 ] && [ "$removed" -eq 0 ] || fail "$added lines added and $removed removed instead of one added"
cmp -s original.xml show/sync.xml~ || fail "sync.xml~ is not the tracks file before"

xdotool keydown Escape
player_ends "Escape"
xdotool keyup Escape

# The saved show, played straight to the same time, draws what the editor showed.
SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy VEK_BATCH=1 \
  "$demo" --dir show --window --no-dialog --start "$start" --fixed-fps 250 --frames 1 --capture "$work/straight" \
  >straight.log 2>&1 ||
  { cat straight.log; fail "the straight run"; }
"$screen" same after.ppm straight/frame000001.ppm "$show_width" "$show_height" ||
  fail "the show's picture beside the editor is not the straight run's of the saved tracks"
echo "a key added by a double click on the lane turned the flash off at once, was saved alone, and plays"
