#!/usr/bin/env bash
# A value bound to a track the tracks file lacks, shaped in the show editor in a real X
# window: the starting show of `vekcontent --new` with the white flash's alpha bound to the
# track "white.alpha" and a tracks file without tracks, `demo --edit` paused at 4.6 s. The
# flash's alpha is 0 without keys: the flash is off, and the track's lane is there, empty.
# A double click near the top of the lane (a value near 1) sets the track's first key: the
# flash is on in the paused show's picture at once. Ctrl+S writes the tracks file with the
# new track's lines alone added, and a straight run of the saved show draws the picture the
# editor showed.
# Run under tests/support/with_xvfb.sh.
source "$(dirname "$0")/editor_session_under_xvfb.sh" "$@"

cat >show/sync.xml <<'EOF'
<?xml version="1.0" encoding="utf-8"?>
<sync rows="256">
    <tracks>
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
until_true "$wait_seconds" lane_drawn before || fail "no lane for the track the file lacks"
read -r lane_x0 lane_y0 lane_x1 lane_y1 < <(lane before)
read -r head_x _ < <("$screen" find before.ppm $head_colour "$lane_y0" "$lane_y1") || fail "no play head on the lane"

click_x=$((head_x - 6))
click_y=$((lane_y0 + 6))
[ "$click_x" -gt "$lane_x0" ] || fail "the play head is not on the lane ($head_x, lane from $lane_x0)"
xdotool mousemove --window "$window" "$click_x" "$click_y" click --repeat 2 --delay 20 1
until_true "$wait_seconds" logged "a key of white.alpha at row" || fail "the double click did not add a key"
line=$(grep -o 'a key of white.alpha at row [0-9]* ([^)]*)' demo.log | head -n 1)
row=$(echo "$line" | sed 's/.* row \([0-9]*\) .*/\1/')
value=$(echo "$line" | sed 's/.*(\(.*\))/\1/')
awk -v v="$value" 'BEGIN { exit !(v > 0.5) }' || fail "the key's value $value is not near the lane's top (1)"

# The flash is on in the paused picture once the track has its key.
changed() {
  "$screen" shot "$window" after.ppm || return 1
  ! "$screen" same before.ppm after.ppm "$show_width" "$show_height" >/dev/null
}
until_true "$wait_seconds" changed || fail "the show's picture did not follow the new track"

xdotool key ctrl+s
until_true "$wait_seconds" logged "saved sync.xml" || fail "Ctrl+S did not save the tracks"
# The key's value as written (in the fewest digits that read back as its float).
written=$(sed -n "s/.*<key row=\"$row\" value=\"\([^\"]*\)\".*/\1/p" show/sync.xml)
awk -v w="$written" -v v="$value" 'BEGIN { d = w - v; exit !(w != "" && d < 1e-5 && d > -1e-5) }' ||
  fail "the saved key's value \"$written\" is not the key's $value: $(cat show/sync.xml)"
expected=$(printf '        <track name="white.alpha">\n            <key row="%s" value="%s" interpolation="0"/>\n        </track>' "$row" "$written")
added=$(diff original.xml show/sync.xml | sed -n 's/^> //p')
removed=$(diff original.xml show/sync.xml | grep -c '^<')
[ "$added" = "$expected" ] && [ "$removed" -eq 0 ] ||
  fail "the saved file is not the file with the new track's lines added: $(cat show/sync.xml)"

xdotool keydown Escape
until_true "$wait_seconds" bash -c "! kill -0 $player 2>/dev/null" || fail "Escape did not end the player"
xdotool keyup Escape
wait "$player"
status=$?
player=""
[ "$status" -eq 0 ] || fail "the player exited with $status"

# The saved show, played straight to the same time, draws what the editor showed.
SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy VEK_BATCH=1 \
  "$demo" --dir show --window --no-dialog --start "$start" --fixed-fps 250 --frames 1 --capture "$work/straight" \
  >straight.log 2>&1 ||
  { cat straight.log; fail "the straight run"; }
"$screen" same after.ppm straight/frame000001.ppm "$show_width" "$show_height" ||
  fail "the show's picture beside the editor is not the straight run's of the saved tracks"
echo "a first key on the lane of a track the file lacked turned the flash on at once, and was saved as the new track"
