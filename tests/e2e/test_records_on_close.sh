#!/usr/bin/env bash
# What the player has just earned is saved however the game is closed: the close box,
# SIGTERM and SIGINT on the result screen keep the score it shows as the song's best, and
# during the name entry keep the hall-of-fame place under the characters taken so far.
source "$(dirname "$0")/lib.sh"
BUILD=${3:?build folder}
start_x
copy_game
# A short song in place of the first: two quiet seconds, then a note on X every other step
# for three seconds.
printf 'Mana Avenue\nman.mid\nman_bg.png\n\nshort\n0,120\n%s%s........\n' "$(printf '.%.0s' $(seq 16))" \
    "$(printf 'X.%.0s' $(seq 12))" >"$WORK/short.txt"
"$GAME_SRC/vqchart" encode "$WORK/short.txt" "$WORK/game/data/01.sdx" >/dev/null || fail "the short song was not made"

# Starts the game with SIGINT as a terminal's foreground program has it (a script's
# background job is started with SIGINT ignored, which the game respects).
start_game_interruptible() {
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/audio.raw" env --default-signal=INT \
        "$WORK/game/vellquillonde" 2>"$WORK/game.err" &
    GAME_PID=$!
    find_window
    wait_colour title 70 110 00ff00 30 30 20 || fail "no title screen"
}

# Closes the game by the close box ("box"), SIGTERM or SIGINT and waits for its end.
close_by() {
    if [ "$1" = box ]; then "$CLOSE_WINDOW" "$WID"; else kill "-$1" "$GAME_PID"; fi
    wait_exit "$GAME_PID" || fail "closed by $1: status $?"
    GAME_PID=""
}

for way in box TERM INT; do
    echo "closed by $way on the result screen:"
    rm -f "$WORK/game/data/savedata.dat"
    start_game_interruptible
    key c
    key v
    wait_colour list 35 22 00ffff 250 24 100 || fail "no song list"
    key v
    wait_colour play 10 60 00ff00 300 40 200 || fail "the song did not start"
    # Taps on X, ten a second for five seconds, over every note: each lands on one (Z is
    # never pressed, so the result screen stays).
    # shellcheck disable=SC2046
    xdotool key --window "$WID" --delay 100 $(printf 'x %.0s' $(seq 50))
    # Its heading, "RESULT - RANK ...", in green.
    wait_colour result 50 10 00ff00 250 24 40 || fail "no result screen"
    close_by "$way"
    "$BUILD/records" show "$WORK/game/data" >"$WORK/records"
    sed 's/^/  /' "$WORK/records"
    grep -q '^song 0: [1-9][0-9]* grade [0-9]*$' "$WORK/records" ||
        fail "closed by $way on the result screen, the score it showed was not saved"
done

for way in box TERM INT; do
    echo "closed by $way during the name entry:"
    rm -f "$WORK/game/data/savedata.dat"
    # Every score of the hall of fame is 0: a run that fails at once earns the fifth place.
    "$BUILD/records" low "$WORK/game/data"
    start_game_interruptible
    key v
    wait_colour list 35 22 00ffff 250 24 100 || fail "no song list"
    key v
    # No note is struck: the song fails, GAME OVER, then the name entry.
    wait_colour entry 90 30 00ffff 140 24 50 || fail "no name entry"
    # A taken, B offered and taken: the marker moves under the third character.
    key v c v
    wait_colour third 162 180 00ffff 30 20 10 || fail "the name entry did not take A and B"
    close_by "$way"
    "$BUILD/records" show "$WORK/game/data" >"$WORK/records"
    sed 's/^/  /' "$WORK/records"
    grep -qxF 'place 5: 0 [AB ] MAN' "$WORK/records" ||
        fail "closed by $way during the name entry, the place was not saved under AB"
done
echo "records on close e2e: ok"
