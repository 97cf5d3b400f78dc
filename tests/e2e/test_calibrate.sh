#!/usr/bin/env bash
# --calibrate in the real window: a lane key starts the beat (heard in the sound the game
# writes), twenty taps on C are taken and shown, the median and the offset are printed,
# Z leaves without writing, and V stores the printed offset in the settings file, which
# keeps its other lines.
source "$(dirname "$0")/lib.sh"
start_x
copy_game
export XDG_CONFIG_HOME="$WORK/config"
SETTINGS="$XDG_CONFIG_HOME/vellquillonde/settings.txt"

# Starts a calibration, taps C on a steady 120 BPM until the game has its twenty taps, and
# answers with key $1. One xdotool process keeps the taps' rhythm (a process started for
# each tap comes late on a busy machine); taps before the beat's count-in ends are not
# counted, so forty taps are sent; those after the measurement are passed over (C is
# neither V nor Z). The tapper is let finish: one killed mid-tap would leave C held.
calibrate() {
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/audio.raw" "$WORK/game/vellquillonde" --calibrate \
        >"$WORK/out" 2>"$WORK/game.err" &
    GAME_PID=$!
    find_window
    wait_colour intro 150 188 00ffff 20 24 10 || fail "no calibration screen"
    key c
    wait_loud_after 0 1000 || fail "no beat is heard"
    # shellcheck disable=SC2046
    xdotool key --window "$WID" --delay 500 $(printf 'c %.0s' $(seq 40)) &
    local tapper=$!
    measured() { grep -q '^calibration:' "$WORK/out"; }
    wait_for measured || fail "no measurement after 40 taps: $(cat "$WORK/out")"
    wait "$tapper" || fail "xdotool could not tap"
    # The taps are marked in yellow on the line between EARLY and LATE.
    wait_colour taps 35 190 ffff00 250 20 20 || fail "the taps are not shown"
    last_key "$1"
    wait_exit "$GAME_PID" || fail "--calibrate ended with $?"
    GAME_PID=""
}

calibrate z
grep -q '^calibration: 20 taps, median [-+][0-9]* ms against the beat; audio-offset = -\?[0-9]*$' "$WORK/out" ||
    fail "no measurement printed: $(cat "$WORK/out")"
grep -q '^calibration: not stored$' "$WORK/out" || fail "Z: $(cat "$WORK/out")"
[ ! -e "$XDG_CONFIG_HOME" ] || fail "Z left a settings folder behind"

mkdir -p "$(dirname "$SETTINGS")"
printf 'lane3-key = C\naudio-offset = 250\n' >"$SETTINGS"
calibrate v
offset=$(sed -n 's/^calibration: .*audio-offset = \(-\?[0-9]*\)$/\1/p' "$WORK/out")
[ -n "$offset" ] || fail "no offset printed: $(cat "$WORK/out")"
grep -q "^calibration: stored in $SETTINGS\$" "$WORK/out" || fail "V: $(cat "$WORK/out")"
[ "$(cat "$SETTINGS")" = "lane3-key = C
audio-offset = $offset" ] || fail "settings after V: $(cat "$SETTINGS")"
echo "calibrate e2e: ok"
