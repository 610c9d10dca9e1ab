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
source "$(dirname "$0")/editor_lane_under_xvfb.sh"

bind_white_alpha <<'EOF'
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

open_lane "no track lane in the timeline"
# Just before the play head (a row or two earlier), at the lane's foot.
double_click_lane $((lane_y1 - 4))
[ "$row" -gt 8 ] && [ "$row" -le 73 ] || fail "the key is at row $row, not just before the play head (row 73)"
awk -v v="$value" 'BEGIN { exit !(v < 0) }' || fail "the key's value $value is not below 0 (the lane's foot)"

# The flash is off in the paused picture once the key is there.
until_true "$wait_seconds" changed || fail "the show's picture did not follow the new key"

save_tracks
grep -q "<key row=\"$row\" value=\"-" show/sync.xml || fail "the key is not in the saved file: $(cat show/sync.xml)"
added=$(diff original.xml show/sync.xml | grep -c '^>')
removed=$(diff original.xml show/sync.xml | grep -c '^<')
[ "$added" -eq 1 ] && [ "$removed" -eq 0 ] || fail "$added lines added and $removed removed instead of one added"
cmp -s original.xml show/sync.xml~ || fail "sync.xml~ is not the tracks file before"

xdotool keydown Escape
player_ends "Escape"
xdotool keyup Escape

# The saved show, played straight to the same time, draws what the editor showed.
straight_run_agrees
echo "a key added by a double click on the lane turned the flash off at once, was saved alone, and plays"
