#!/usr/bin/env bash
# SIGTERM and SIGINT end the game at any moment and keep the records as the close box
# does: on the title screen, in the game's own message box, and in the desktop's message
# box (a separate process that reads no events of the game), which ends with it.
source "$(dirname "$0")/lib.sh"
FIXTURES=$(cd "$(dirname "$0")/../fixtures/save" && pwd)
copy_game

# Starts the game as start_game does, with SIGINT as a terminal's foreground program has it:
# a script's background job is started with SIGINT ignored, which the game respects.
start_game_interruptible() {
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/audio.raw" env --default-signal=INT \
        "$WORK/game/vellquillonde" 2>"$WORK/game.err" &
    GAME_PID=$!
    find_window
    sleep 0.2
}

# Sends signal $1 to the game and waits for its end; sets STATUS and TOOK (ms). The game
# ends on the signal itself, whatever screen or box is open: without that it would wait
# for a key for ever. How soon it ends is the benchmark's (bench/freeze_realwindow.sh) to
# measure; here it only has to end within the wait a busy machine is given.
stop_game() {
    local began end=$((SECONDS + WAIT_LIMIT))
    began=$(date +%s%N)
    kill "-$1" "$GAME_PID"
    while kill -0 "$GAME_PID" 2>/dev/null && [ "$SECONDS" -lt "$end" ]; do
        sleep 0.05
    done
    kill -0 "$GAME_PID" 2>/dev/null && fail "the game did not end within $WAIT_LIMIT s of $1"
    STATUS=0
    wait "$GAME_PID" || STATUS=$?
    GAME_PID=""
    TOOK=$((($(date +%s%N) - began) / 1000000))
    echo "  $1: status $STATUS after $TOOK ms"
}

# The save file holds 45 whole lines of records.
check_saved() {
    [ "$(tr -d '0-9A-F\r' < "$WORK/game/data/savedata.dat" | wc -c)" -eq 45 ] &&
        [ "$(wc -l < "$WORK/game/data/savedata.dat")" -eq 45 ] || fail "no whole save file was written"
}

start_x
for signal in TERM INT; do
    echo "on the title screen:"
    rm -f "$WORK/game/data/savedata.dat"
    start_game_interruptible
    wait_colour title 70 110 00ff00 30 30 20 || fail "no title screen"
    stop_game "$signal"
    [ "$STATUS" -eq 0 ] || fail "status $STATUS after $signal"
    check_saved
done

echo "in the game's own message box (a damaged save file at start):"
cp "$FIXTURES/score-letter-changed.dat" "$WORK/game/data/savedata.dat"
start_game
wait_colour box 20 100 c0c0c0 280 120 8000 || fail "no message box in the window"
stop_game TERM
[ "$STATUS" -eq 0 ] || fail "status $STATUS"
check_saved
ls "$WORK/game/data/savedata.dat.damaged-"* >/dev/null || fail "the damaged file was not kept"
kill "$XVFB_PID"
wait "$XVFB_PID" 2>/dev/null || true

echo "in the desktop's message box:"
start_x 1024x768 fonts
# SDL draws the desktop's box with the X server's core fonts. A server without any (a fresh
# machine without Debian's xfonts-base, which scripts/install-deps installs) cannot show
# it, and the game rightly shows its own box instead: this case cannot be made there.
xlsfonts -fn '*-iso10646-1' >/dev/null 2>&1 ||
    fail "the X server has no core fonts, so the desktop's message box cannot be drawn (install xfonts-base)"
rm -f "$WORK/game/data/savedata.dat"*
cp "$FIXTURES/cut-at-700.dat" "$WORK/game/data/savedata.dat"
start_game
box_shown() { BOX_PID=$(pgrep -P "$GAME_PID" | head -1); }
wait_for box_shown || fail "no message box process: $(cat "$WORK/game.err")"
stop_game TERM
[ "$STATUS" -eq 0 ] || fail "status $STATUS"
check_saved
box_gone() { ! kill -0 "$BOX_PID" 2>/dev/null; }
wait_for box_gone || { kill -9 "$BOX_PID"; fail "the message box outlived the game"; }
echo "stop signals e2e: ok"
