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
source "$(dirname "$0")/editor_lane_under_xvfb.sh"

bind_white_alpha <<'EOF'
<?xml version="1.0" encoding="utf-8"?>
<sync rows="256">
    <tracks>
    </tracks>
</sync>
EOF

open_lane "no lane for the track the file lacks"
double_click_lane $((lane_y0 + 6))
awk -v v="$value" 'BEGIN { exit !(v > 0.5) }' || fail "the key's value $value is not near the lane's top (1)"

# The flash is on in the paused picture once the track has its key.
until_true "$wait_seconds" changed || fail "the show's picture did not follow the new track"

save_tracks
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
player_ends "Escape"
xdotool keyup Escape

# The saved show, played straight to the same time, draws what the editor showed.
straight_run_agrees
echo "a first key on the lane of a track the file lacked turned the flash on at once, and was saved as the new track"
