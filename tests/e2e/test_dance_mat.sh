#!/usr/bin/env bash
# A joystick that is no game controller, in the real window: a virtual dance mat plugged
# in by the game's own process (tests/e2e/pad_game.cpp) plays the menus by its button
# numbers, first the default ones (buttons 0 to 4 are the lane keys), then those of the
# settings file; and a gamecontrollerdb.txt in the settings folder makes the same mat a
# game controller, read by its named buttons.
source "$(dirname "$0")/lib.sh"
BUILD=${3:?build folder}
start_x
copy_game
export XDG_CONFIG_HOME="$WORK/config"
mkdir -p "$XDG_CONFIG_HOME/vellquillonde"

start_pad_game() {
    mkfifo "$WORK/pad"
    SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=1 SDL_AUDIODRIVER=dummy \
        "$BUILD/pad_game" "$WORK/game/" <"$WORK/pad" >"$WORK/out" 2>"$WORK/game.err" &
    GAME_PID=$!
    exec 4>"$WORK/pad"
    find_window
    wait_colour title 70 110 00ff00 30 30 20 || fail "no title screen"
    echo "plug mat" >&4
    mat_seen() {
        echo report >&4
        sleep 0.1
        grep -q 'controllers=1' "$WORK/out"
    }
    wait_for mat_seen || fail "the mat was not seen"
}
stop_pad_game() {
    exec 4>&-
    kill "$GAME_PID"
    wait_exit "$GAME_PID" || true
    GAME_PID=""
    rm -f "$WORK/pad"
}
# A press and its release in one write, run together between two of the game's polls, so
# that a step moves the menus once however late a busy machine runs this script.
step() {
    printf 'press mat %s\nrelease mat %s\n' "$1" "$1" >&4
    sleep 0.4
}

# Default: button 2 is lane 3 (next), 3 is lane 4 (decide), 0 is lane 1 (back).
start_pad_game
step 2
step 2
step 3
wait_colour ranking 110 10 ffff00 100 26 30 || fail "buttons 2, 2, 3 did not open RANKING"
step 0
wait_colour back 70 110 00ff00 30 30 20 || fail "button 0 did not go back to the title"
echo guid >&4
guid_told() { guid=$(sed -n 's/^guid=//p' "$WORK/out"); [ -n "$guid" ]; }
wait_for guid_told || fail "no GUID of the mat"
stop_pad_game

# The settings file's numbers: 7 is lane 3, 5 is lane 4.
printf 'lane3-joystick = 7\nlane4-joystick = 5\n' >"$XDG_CONFIG_HOME/vellquillonde/settings.txt"
start_pad_game
step 2
step 3
sleep 0.3
shoot still
[ "$(count_colour still 70 110 00ff00 30 30)" -gt 20 ] || fail "buttons 2 and 3, given away, still moved the menu"
step 7
wait_colour free 70 140 00ff00 30 30 20 || fail "button 7 did not move the menu"
stop_pad_game

# A mapping of the player's: the mat becomes a game controller whose button 9 is the
# D-pad's down and button 8 south.
rm "$XDG_CONFIG_HOME/vellquillonde/settings.txt"
echo "$guid,Virtual mat,dpdown:b9,a:b8,platform:Linux," >"$XDG_CONFIG_HOME/vellquillonde/gamecontrollerdb.txt"
start_pad_game
step 2
sleep 0.3
shoot mapped
[ "$(count_colour mapped 70 110 00ff00 30 30)" -gt 20 ] || fail "a mapped mat's button 2 still moved the menu"
step 9
step 9
step 8
wait_colour ranking 110 10 ffff00 100 26 30 || fail "the mapped D-pad down and south did not open RANKING"
[ -z "$(grep -v '^CRITICAL' "$WORK/game.err")" ] || fail "standard error: $(cat "$WORK/game.err")"
echo "dance mat e2e: ok"
