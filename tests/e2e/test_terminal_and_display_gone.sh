#!/usr/bin/env bash
# The game keeps its records, as its close box does, and ends with a sentence on standard
# error when the terminal it was started from is closed (SIGHUP), when the X server ends,
# and when the connection to a forwarded display drops.
source "$(dirname "$0")/lib.sh"
HERE=$(cd "$(dirname "$0")" && pwd)
copy_game

# The save file holds 45 whole lines of records.
check_saved() {
    [ -f "$WORK/game/data/savedata.dat" ] &&
        [ "$(tr -d '0-9A-F\r' <"$WORK/game/data/savedata.dat" | wc -c)" -eq 45 ] &&
        [ "$(wc -l <"$WORK/game/data/savedata.dat")" -eq 45 ] || fail "$1: no whole save file was written"
}

# Waits for the game's end; sets STATUS and prints it with standard error.
game_ended() {
    local end=$((SECONDS + WAIT_LIMIT))
    while kill -0 "$GAME_PID" 2>/dev/null && [ "$SECONDS" -lt "$end" ]; do sleep 0.1; done
    kill -0 "$GAME_PID" 2>/dev/null && fail "the game did not end within $WAIT_LIMIT s"
    STATUS=0
    wait "$GAME_PID" 2>/dev/null || STATUS=$?
    GAME_PID=""
}

echo "the terminal it was started from is closed:"
start_x
rm -f "$WORK/game/data/savedata.dat" "$WORK/trigger"
python3 "$HERE/pty_run.py" "$WORK/game.err" "$WORK/trigger" "$WORK/status" \
    env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/audio.raw" "$WORK/game/vellquillonde" >"$WORK/pty.out" &
RUNNER=$!
find_window
GAME_PID=$(head -1 "$WORK/pty.out")
wait_colour title 70 110 00ff00 30 30 20 || fail "no title screen"
touch "$WORK/trigger"
wait "$RUNNER"
GAME_PID=""
echo "  status $(cat "$WORK/status"); standard error:"
sed 's/^/    /' "$WORK/game.err"
[ "$(cat "$WORK/status")" -eq 0 ] || fail "status $(cat "$WORK/status") after the terminal closed"
grep -qxF "vellquillonde: the terminal the game was started from has closed: the game saves its records, as its close box does, and ends." \
    "$WORK/game.err" || fail "no sentence about the terminal"
check_saved "the terminal closed"

echo "the X server ends:"
rm -f "$WORK/game/data/savedata.dat"
start_game
wait_colour title2 70 110 00ff00 30 30 20 || fail "no title screen"
kill "$XVFB_PID"
wait "$XVFB_PID" 2>/dev/null || true
XVFB_PID=""
game_ended
echo "  status $STATUS; standard error:"
sed 's/^/    /' "$WORK/game.err"
[ "$STATUS" -eq 0 ] || fail "status $STATUS after the X server ended"
grep -qxF "vellquillonde: the display $DISPLAY has gone away (its X server ended or the connection to it dropped): the game saves its records, as its close box does, and ends." \
    "$WORK/game.err" || fail "no sentence about the display"
check_saved "the X server ended"

echo "the X server ends while the desktop's message box is open:"
# The box is a process of its own, forked from the game's, with a connection of its own to
# the display: it ends without a word, and the game keeps the records once.
start_x 1024x768 fonts
xlsfonts -fn '*-iso10646-1' >/dev/null 2>&1 ||
    fail "the X server has no core fonts, so the desktop's message box cannot be drawn (install xfonts-base)"
rm -f "$WORK/game/data/savedata.dat"*
cp "$HERE/../fixtures/save/cut-at-700.dat" "$WORK/game/data/savedata.dat"
start_game
box_shown() { pgrep -P "$GAME_PID" >/dev/null; }
wait_for box_shown || fail "no message box process: $(cat "$WORK/game.err")"
kill "$XVFB_PID"
wait "$XVFB_PID" 2>/dev/null || true
XVFB_PID=""
game_ended
echo "  status $STATUS; standard error:"
sed 's/^/    /' "$WORK/game.err"
[ "$STATUS" -eq 0 ] || fail "status $STATUS after the X server ended under the message box"
[ "$(grep -c "has gone away" "$WORK/game.err")" -eq 1 ] || fail "the loss was not told exactly once"
check_saved "the X server ended under the message box"

echo "the connection to a forwarded display drops:"
rm -f "$WORK/game/data/savedata.dat"
start_x
REAL=${DISPLAY#:}
n=6200
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
python3 "$HERE/fake_display.py" "$n" "refuse:0:$REAL" >"$WORK/fake.out" 2>"$WORK/fake.log" &
FAKE_PID=$!
trap 'kill "$FAKE_PID" 2>/dev/null || true; rm -f "/tmp/.X11-unix/X$n"; cleanup' EXIT
wait_for grep -q ready "$WORK/fake.out" || fail "the relay did not start"
DISPLAY=:$n start_game
wait_colour title3 70 110 00ff00 30 30 20 || fail "no title screen through the relay"
kill "$FAKE_PID"
wait "$FAKE_PID" 2>/dev/null || true
game_ended
echo "  status $STATUS; standard error:"
sed 's/^/    /' "$WORK/game.err"
[ "$STATUS" -eq 0 ] || fail "status $STATUS after the forwarded display dropped"
grep -qxF "vellquillonde: the display :$n has gone away (its X server ended or the connection to it dropped): the game saves its records, as its close box does, and ends." \
    "$WORK/game.err" || fail "no sentence about the forwarded display"
check_saved "the forwarded display dropped"
echo "terminal and display gone e2e: ok"
