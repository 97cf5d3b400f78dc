#!/usr/bin/env bash
# Messages that are always seen: on an X server where the system's message box cannot be
# drawn, a refused chart's message appears in the game's own box in the window (and on
# standard error with its title), saying which keys close it; V, Enter, Space and a left
# click on OK close it and the song list is back. A click elsewhere leaves it open.
source "$(dirname "$0")/lib.sh"
start_x
copy_game
echo "one line that is no chart" > "$WORK/game/data/01.sdx"
start_game
wait_colour title 70 110 00ff00 30 30 20 || fail "no title screen"

# FREE MODE: the song list, with its cyan heading.
title_cursor_to 1
key v
wait_colour list 35 22 00ffff 250 24 100 || fail "no song list"

for closer in v Return space click; do
    key v
    # The box: its grey face, the blue title bar and the yellow warning mark.
    wait_colour box 20 100 c0c0c0 280 120 8000 || fail "no message box in the window (closed with $closer)"
    [ "$(count_colour box 20 100 000080 280 40)" -gt 1000 ] || fail "no title bar"
    [ "$(count_colour box 20 100 ffff00 60 120)" -gt 100 ] || fail "no warning mark"
    [ "$(count_colour box 20 100 000000 280 120)" -gt 100 ] || fail "no text in the box"
    # The keys that close it, in dark grey under the message.
    [ "$(count_colour box 20 150 303030 280 45)" -gt 100 ] || fail "the box does not say which keys close it"
    if [ "$closer" = click ]; then
        # A click on the box's face is not a click on OK. The OK button of this box lies
        # at (128..192, 199..221) of the picture.
        xdotool mousemove --window "$WID" $((60 * SCALE)) $((175 * SCALE)) click 1
        sleep 0.5
        wait_colour still 20 100 c0c0c0 280 120 8000 || fail "a click beside OK closed the box"
        xdotool mousemove --window "$WID" $((160 * SCALE)) $((210 * SCALE)) click 1
        sleep 0.3
    else
        key "$closer"
    fi
    wait_colour back 35 22 00ffff 250 24 100 || fail "$closer did not close the box"
    [ "$(count_colour back 0 0 c0c0c0 320 320)" -eq 0 ] || fail "the box stayed on the song list after $closer"
done
kill -0 "$GAME_PID" || fail "the game ended"
count=$(grep -c "^Vell Quillonde 2nd Volume: これはQuillonde用のファイルではありません。$" "$WORK/game.err" || true)
[ "$count" -eq 4 ] || fail "standard error has the message $count times: $(cat "$WORK/game.err")"
echo "message e2e: ok"
