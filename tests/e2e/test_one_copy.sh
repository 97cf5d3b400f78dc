#!/usr/bin/env bash
# One copy of the game at a time on one player's records, whichever folder it is started
# from. A second copy on the same records shows in its own window, in the game's message
# box (on an X server without core fonts the desktop's cannot be drawn), and on standard
# error, that the game is already running; once the box is closed it brings the first
# copy's window to the top and ends with status 3, touching no file; the first copy plays
# on.
# Copies on different records run side by side.
source "$(dirname "$0")/lib.sh"
start_x
copy_game
export HOME=$WORK/home
unset XDG_DATA_HOME
mkdir -p "$HOME"
SENTENCE='Vell Quillonde 2nd Volume: The game is already running with the records in %s: switch to its window; this copy ends without touching them.'

# Starts the executable $1 as a second copy; its process in SECOND, its window in SECOND_WID.
start_second() {
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/second.raw" "$1" >"$WORK/second.out" 2>"$WORK/second.err" &
    SECOND=$!
    second_window() { SECOND_WID=$(xdotool search --onlyvisible --pid "$SECOND" 2>/dev/null | head -1) && [ -n "$SECOND_WID" ]; }
    wait_for second_window || fail "the second copy showed no window: $(cat "$WORK/second.err")"
}

# The top-most of the windows named, as xwininfo lists the root's children (top first).
topmost() {
    xwininfo -root -children | awk -v a="$(printf '0x%x' "$1")" -v b="$(printf '0x%x' "$2")" \
        '$1 == a || $1 == b {print $1; exit}'
}

echo "a second copy from the same folder:"
start_game
wait_colour title 70 110 00ff00 30 30 20 || fail "no title screen"
# Another program's window over the game's.
xmessage -geometry 700x700+0+0 "another program" 2>/dev/null &
OTHER_PID=$!
other_window() { OTHER_WID=$(xdotool search --onlyvisible --class Xmessage 2>/dev/null | head -1) && [ -n "$OTHER_WID" ]; }
wait_for other_window || fail "the other program's window did not appear"
other_on_top() { [ "$(topmost "$WID" "$OTHER_WID")" = "$(printf '0x%x' "$OTHER_WID")" ]; }
wait_for other_on_top || fail "the other program's window is not over the game's"
find "$WORK/game" -newer "$WORK/display" -printf '%p %T@\n' | sort >"$WORK/files.before"
start_second "$WORK/game/vellquillonde"
FIRST_WID=$WID
WID=$SECOND_WID
wait_colour box 20 100 c0c0c0 280 120 8000 || fail "no message box in the second copy's window"
records=$(cd "$WORK/game/data" && pwd -P)/
# shellcheck disable=SC2059
grep -qxF "$(printf "$SENTENCE" "$records")" "$WORK/second.err" ||
    fail "the second copy said: $(cat "$WORK/second.err")"
last_key v  # the box and its window close on the key: its release may find no window
status=0
wait_exit "$SECOND" || status=$?
[ "$status" -eq 3 ] || fail "the second copy ended with status $status, not 3"
game_on_top() { [ "$(topmost "$FIRST_WID" "$OTHER_WID")" = "$(printf '0x%x' "$FIRST_WID")" ]; }
wait_for game_on_top || fail "the first copy's window was not brought forward"
find "$WORK/game" -newer "$WORK/display" -printf '%p %T@\n' | sort >"$WORK/files.after"
cmp -s "$WORK/files.before" "$WORK/files.after" || fail "the second copy touched files: $(diff "$WORK/files.before" "$WORK/files.after")"
kill "$OTHER_PID"
WID=$FIRST_WID
kill -0 "$GAME_PID" || fail "the first copy ended"
key c
wait_colour moved 70 140 00ff00 30 30 20 || fail "the first copy no longer answers"
kill "$GAME_PID"
wait_exit "$GAME_PID" || true
GAME_PID=""

echo "two read-only copies, both keeping their records in the player's folder:"
cp -r "$WORK/game" "$WORK/other"
chmod a-w "$WORK/game/data" "$WORK/other/data"
start_game
wait_colour title 70 110 00ff00 30 30 20 || fail "no title screen"
start_second "$WORK/other/vellquillonde"
WID=$SECOND_WID
wait_colour box2 20 100 c0c0c0 280 120 8000 || fail "no message box in the read-only second copy's window"
# shellcheck disable=SC2059
grep -qxF "$(printf "$SENTENCE" "$HOME/.local/share/vellquillonde/")" "$WORK/second.err" ||
    fail "the read-only second copy said: $(cat "$WORK/second.err")"
last_key v  # the box and its window close on the key: its release may find no window
status=0
wait_exit "$SECOND" || status=$?
[ "$status" -eq 3 ] || fail "the read-only second copy ended with status $status, not 3"
kill "$GAME_PID"
wait_exit "$GAME_PID" || true
GAME_PID=""
chmod u+w "$WORK/game/data" "$WORK/other/data"

echo "two copies on records of their own run side by side:"
start_game
wait_colour title 70 110 00ff00 30 30 20 || fail "no title screen"
start_second "$WORK/other/vellquillonde"
WID=$SECOND_WID
wait_colour title2 70 110 00ff00 30 30 20 || fail "a copy with its own records did not start: $(cat "$WORK/second.err")"
kill "$SECOND"
wait_exit "$SECOND" || fail "the second copy ended with status $?"
[ -s "$WORK/other/data/savedata.dat" ] || fail "the second copy did not keep its own records"
echo "one copy e2e: ok"
