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
    WID=$(timeout 20 xdotool search --sync --name "Vell Quillonde" | head -1) || fail "no window appeared"
    sleep 0.2
}

# Sends signal $1 to the game and waits for its end; sets STATUS and TOOK (ms).
stop_game() {
    local began
    began=$(date +%s%N)
    kill "-$1" "$GAME_PID"
    for _ in $(seq 100); do
        kill -0 "$GAME_PID" 2>/dev/null || break
        sleep 0.05
    done
    kill -0 "$GAME_PID" 2>/dev/null && fail "the game did not end within 5 s of $1"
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
    sleep 0.5
    stop_game "$signal"
    [ "$STATUS" -eq 0 ] || fail "status $STATUS after $signal"
    [ "$TOOK" -lt 1000 ] || fail "$TOOK ms to end"
    check_saved
done

echo "in the game's own message box (a damaged save file at start):"
cp "$FIXTURES/score-letter-changed.dat" "$WORK/game/data/savedata.dat"
start_game
sleep 1
stop_game TERM
[ "$STATUS" -eq 0 ] || fail "status $STATUS"
[ "$TOOK" -lt 1000 ] || fail "$TOOK ms to end"
check_saved
ls "$WORK/game/data/savedata.dat.damaged-"* >/dev/null || fail "the damaged file was not kept"
kill "$XVFB_PID"
wait "$XVFB_PID" 2>/dev/null || true

echo "in the desktop's message box:"
start_x 1024x768 fonts
rm -f "$WORK/game/data/savedata.dat"*
cp "$FIXTURES/cut-at-700.dat" "$WORK/game/data/savedata.dat"
start_game
for _ in $(seq 50); do
    BOX_PID=$(pgrep -P "$GAME_PID" | head -1) && break
    sleep 0.1
done
[ -n "${BOX_PID:-}" ] || fail "no message box process"
stop_game TERM
[ "$STATUS" -eq 0 ] || fail "status $STATUS"
[ "$TOOK" -lt 3000 ] || fail "$TOOK ms to end"
check_saved
for _ in $(seq 20); do
    kill -0 "$BOX_PID" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$BOX_PID" 2>/dev/null && { kill -9 "$BOX_PID"; fail "the message box outlived the game"; }
echo "stop signals e2e: ok"
