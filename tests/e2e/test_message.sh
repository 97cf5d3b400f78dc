#!/usr/bin/env bash
# Messages that are always seen: on an X server where the system's message box cannot be
# drawn, a refused chart's message appears in the game's own box in the window (and on
# standard error with its title); V, Enter and Space close it and the song list is back.
source "$(dirname "$0")/lib.sh"
start_x
copy_game
echo "one line that is no chart" > "$WORK/game/data/01.sdx"
start_game
wait_colour title 70 110 00ff00 30 30 20 || fail "no title screen"

# FREE MODE: the song list, with its cyan heading.
key c
key v
wait_colour list 35 22 00ffff 250 24 100 || fail "no song list"

for closer in v Return space; do
    key v
    # The box: its grey face, the blue title bar and the yellow warning mark.
    wait_colour box 20 100 c0c0c0 280 120 8000 || fail "no message box in the window (closed with $closer)"
    [ "$(count_colour box 20 100 000080 280 40)" -gt 1000 ] || fail "no title bar"
    [ "$(count_colour box 20 100 ffff00 60 120)" -gt 100 ] || fail "no warning mark"
    [ "$(count_colour box 20 100 000000 280 120)" -gt 100 ] || fail "no text in the box"
    key "$closer"
    wait_colour back 35 22 00ffff 250 24 100 || fail "$closer did not close the box"
    [ "$(count_colour back 0 0 c0c0c0 320 320)" -eq 0 ] || fail "the box stayed on the song list after $closer"
done
kill -0 "$GAME_PID" || fail "the game ended"
count=$(grep -c "^Vell Quillonde 2nd Volume: これはQuillonde用のファイルではありません。$" "$WORK/game.err" || true)
[ "$count" -eq 3 ] || fail "standard error has the message $count times: $(cat "$WORK/game.err")"
echo "message e2e: ok"
