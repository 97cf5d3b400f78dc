#!/usr/bin/env bash
# The built game in a real window: title screen pixels, the one-copy rule, the cursor
# sound, and EXIT.
source "$(dirname "$0")/lib.sh"
start_x
copy_game
start_game

wait_colour title 70 110 00ff00 30 30 20 || fail "no green cursor at (70, 110)"
# Drawn on the processor into the window: no OpenGL library is loaded.
if [ "${VQ_RENDERER:-}" != accelerated ] && grep -q -E 'libGLX|libGL\.so|libEGL|_dri\.so' "/proc/$GAME_PID/maps"; then
    fail "the window is drawn through OpenGL"
fi
[ "$(count_colour title 70 140 00ff00 30 120)" -eq 0 ] || fail "green beside another entry"
band=$(convert "$WORK/title.png" -crop 320x80+0+16 +repage -format "%[fx:mean]" info:)
above=$(convert "$WORK/title.png" -crop 320x16+0+0 +repage -format "%[fx:mean]" info:)
awk "BEGIN{exit !($band > 0.02 && $above == 0)}" || fail "title band not between y 16 and 95 (band $band, above $above)"

# A second copy says that the game is running and ends with status 3; the first keeps
# running. (Given no display, it says so on standard error alone; test_one_copy.sh shows
# its message box.)
status=0
DISPLAY= WAYLAND_DISPLAY= timeout 10 "$WORK/game/vellquillonde" 2>"$WORK/second.err" || status=$?
[ "$status" -eq 3 ] || fail "second copy exited with $status: $(cat "$WORK/second.err")"
grep -q '^Vell Quillonde 2nd Volume: The game is already running with the records in ' "$WORK/second.err" ||
    fail "the second copy said: $(cat "$WORK/second.err")"
kill -0 "$GAME_PID" || fail "the first copy ended"

# C moves the cursor with a sound: the disk audio driver's output is not silent after it.
before=$(stat -c %s "$WORK/audio.raw")
key c
wait_loud_after "$before" 1000 || fail "the cursor made no sound"
wait_colour moved 70 140 00ff00 30 120 20 || fail "the cursor did not move down"

# C down to EXIT; V ends the program with status 0 and writes the save file.
title_cursor_to 4
last_key v
wait_exit "$GAME_PID" || fail "EXIT ended with status $?"
GAME_PID=""
[ -s "$WORK/game/data/savedata.dat" ] || fail "no save file after EXIT"
echo "title e2e: ok"
