#!/usr/bin/env bash
# The ranking and record screens in the real window, and the close box during a screen.
source "$(dirname "$0")/lib.sh"
[ -x "$CLOSE_WINDOW" ] || fail "close_window helper missing"
start_x
copy_game
start_game
wait_colour title 70 110 00ff00 30 30 20 || fail "no title screen"

# RANKING: C, C, V. The yellow heading, the green place labels.
title_cursor_to 2
key v
wait_colour ranking 110 10 ffff00 100 26 30 || fail "no yellow RANKING heading"
[ "$(count_colour ranking 60 50 00ff00 40 230)" -gt 100 ] || fail "no green place labels"
[ "$(pixel ranking 5 5)" = "000000" ] || fail "ranking background is not black"
key z
wait_colour back 70 110 00ff00 30 30 20 || fail "Z did not return to the title menu"

# RECORD: C, C, C, V. The dark blue background.
title_cursor_to 3
key v
wait_colour record 0 0 000040 320 320 50000 || fail "no record screen"
for xy in "2 2" "317 317" "300 30"; do
    [ "$(pixel record $xy)" = "000040" ] || fail "record screen not dark blue at $xy"
done
[ "$(count_colour record 14 40 00ff00 30 220)" -gt 50 ] || fail "no green song codes"

# The close box during the record screen writes the save file and ends the program.
"$CLOSE_WINDOW" "$WID"
wait_exit "$GAME_PID" || fail "closing ended with status $?"
GAME_PID=""
[ -s "$WORK/game/data/savedata.dat" ] || fail "no save file after the close box"
lines=$(tr -d '\r' < "$WORK/game/data/savedata.dat" | wc -l)
[ "$lines" -eq 45 ] || fail "save file has $lines lines"
echo "screens e2e: ok"
