#!/usr/bin/env bash
# A game controller in the real window: SDL's virtual joystick, plugged in by the game's
# own process (tests/e2e/pad_game.cpp runs the game as main() does, on the real SDL
# platform). The pad is plugged in on the title screen, moves the menu with the D-pad,
# decides with south and Start, plays a FREE MODE song with its lane buttons, is unplugged
# and plugged in again mid-song without ending it, leaves the song with Back and the song
# list with east.
source "$(dirname "$0")/lib.sh"
BUILD=${3:?build folder}
start_x
copy_game
# The first song of the list becomes 50 s at 120 BPM with its music and two notes: lane 1
# at step 80 and lane 5 at step 88, so that the song neither fails nor ends while the pad
# is taken away and given back.
python3 - "$WORK/pad.txt" <<'PY'
import sys
steps = ["."] * 400
steps[80], steps[88] = "Z", "B"
notes = "".join(steps)
open(sys.argv[1], "w").write("Pad Song\nman.mid\n\n\n\n0,120\n" +
                             "\n".join(notes[i:i + 16] for i in range(0, len(notes), 16)) + "\n")
PY
"$GAME_SRC/vqchart" encode "$WORK/pad.txt" "$WORK/game/data/01.sdx" >/dev/null || fail "the chart could not be made"
mkfifo "$WORK/pad"
# Under Xvfb without a window manager the window may never have the focus that SDL asks
# of joystick events by default.
SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=1 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/audio.raw" \
    "$BUILD/pad_game" "$WORK/game/" <"$WORK/pad" >"$WORK/out" 2>"$WORK/game.err" &
GAME_PID=$!
exec 4>"$WORK/pad"
find_window

pad() {
    echo "$*" >&4
    sleep 0.1
}
# A press and its release in one write, run together between two of the game's polls: the
# menus, which move once per 100 ms while a button is held, move once, however late a busy
# machine runs this script.
tap() {
    printf 'press %s\nrelease %s\n' "$1" "$1" >&4
    sleep 0.4
}
# One line of the game's state: mode playing step abort judged latch controllers.
report() {
    local lines
    lines=$(wc -l <"$WORK/out")
    echo report >&4
    local end=$((SECONDS + WAIT_LIMIT))
    while [ "$(wc -l <"$WORK/out")" -le "$lines" ] && [ "$SECONDS" -lt "$end" ]; do
        sleep 0.1
    done
    tail -1 "$WORK/out"
}
field() { tr ' ' '\n' <<<"$1" | sed -n "s/^$2=//p"; }
expect() {
    local state=$1 name=$2 want=$3 what=$4
    [ "$(field "$state" "$name")" = "$want" ] || fail "$what: $name is not $want in: $state"
}
# Asks for reports until field $1 is $2, for at most WAIT_LIMIT seconds; fails with $3.
reported() { state=$(report); [ "$(field "$state" "$1")" = "$2" ]; }
expect_soon() {
    wait_for reported "$1" "$2" || fail "$3: $1 is not $2 in: $state"
}

wait_colour title 70 110 00ff00 30 30 20 || fail "no title screen"
pad plug
expect_soon controllers 1 "plugged in on the title screen"

tap dpdown
wait_colour free 70 140 00ff00 30 30 20 || fail "the D-pad did not move the title menu to FREE MODE"
tap south
expect_soon mode 1 "south did not decide FREE MODE"
tap start
song_running() { state=$(report); [ "$(field "$state" playing)" = 1 ] && [ "$(field "$state" step)" -gt 0 ]; }
wait_for song_running || fail "Start did not start the first song: $state"

# A lane held through the pad, then the pad taken away while it is held.
pad press dpleft
expect_soon latch 10000 "D-pad left did not hold lane 1"
pad unplug
expect_soon controllers 0 "unplugged"
expect_soon latch 00000 "lane 1 still held after the pad was taken away"
expect "$state" playing 1 "the song ended with the pad taken away"
expect "$state" abort 0 "the song ended with the pad taken away"
step=$(field "$state" step)
moved_on() { state=$(report); [ "$(field "$state" step)" -gt "$step" ]; }
wait_for moved_on || fail "the song stood still without the pad: $state"

pad plug
expect_soon controllers 1 "plugged in again mid-song"
pad press east
expect_soon latch 00001 "east is not lane 5 in a song"
pad release east
# Lane 1 pressed as its note's step begins, lane 5 a little after its own: both are judged.
pad "at 80 press dpleft"
pad "at 81 release dpleft"
pad "at 88 press east"
pad "at 89 release east"
past_the_notes() { state=$(report); [ "$(field "$state" step)" -ge 92 ]; }
wait_for past_the_notes || fail "the song did not reach step 92: $state"
expect "$state" judged 2 "the notes of lanes 1 and 5 were not judged from the pad"
expect "$state" abort 0 "the song ended early"

tap back
expect_soon playing 0 "Back did not leave the FREE MODE song"
expect "$state" abort 1 "Back did not leave the FREE MODE song"
wait_colour list 35 22 00ffff 250 24 100 || fail "no song list after the song"
tap east
wait_colour back 70 110 00ff00 30 30 20 || fail "east did not go back from the song list to the title"
echo "controller e2e: ok"
