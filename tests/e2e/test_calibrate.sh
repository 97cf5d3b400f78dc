#!/usr/bin/env bash
# --calibrate in the real window: a lane key starts the beat (heard in the sound the game
# writes), twenty taps on C are taken and shown, the median and the offset are printed,
# Z leaves without writing, and V stores the printed offset in the settings file in place
# of the line the game reads the offset from (whatever its case and blanks), keeping the
# other lines and the file's mode. Taps too scattered to trust give no figure; without a
# sound device nothing is measured; no beat file is left in the temporary folder, also
# when the calibration is stopped by SIGINT or SIGTERM.
source "$(dirname "$0")/lib.sh"
start_x
copy_game
export XDG_CONFIG_HOME="$WORK/config"
export TMPDIR="$WORK/tmp"
mkdir -p "$TMPDIR"
SETTINGS="$XDG_CONFIG_HOME/vellquillonde/settings.txt"

# Starts a calibration and a lane key to start its beat; waits until the beat is heard.
start_calibration() {
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/audio.raw" env --default-signal=INT \
        "$WORK/game/vellquillonde" --calibrate >"$WORK/out" 2>"$WORK/game.err" &
    GAME_PID=$!
    find_window
    wait_colour intro 150 188 00ffff 20 24 10 || fail "no calibration screen"
    key c
    wait_loud_after 0 1000 || fail "no beat is heard"
}


# Taps C on the beat until the game has taken its taps, with one xdotool process that
# keeps the rhythm (a process started for each tap comes late on a busy machine): taps
# before the count-in ends are not counted, so forty are sent; those after the measurement
# are passed over (C is neither V nor Z). $1 "steady" taps every 500 ms; "scattered" taps
# twice a second 200 ms apart, so that half the taps lie 200 ms from the others. The
# tapper is let finish: one killed mid-tap would leave C held.
tap_along() {
    local taps before
    before=$(grep -c '^calibration:' "$WORK/out" || true)
    if [ "$1" = steady ]; then
        # shellcheck disable=SC2046
        xdotool key --window "$WID" --delay 500 $(printf 'c %.0s' $(seq 40)) &
    else
        # shellcheck disable=SC2046
        xdotool $(printf "key --window $WID c sleep 0.2 key --window $WID c sleep 0.8 %.0s" $(seq 20)) &
    fi
    taps=$!
    measured() { [ "$(grep -c '^calibration:' "$WORK/out" || true)" -gt "$before" ]; }
    wait_for measured || fail "no measurement after 40 taps: $(cat "$WORK/out")"
    wait "$taps" || fail "xdotool could not tap"
}

# A whole calibration with steady taps, answered with key $1. A machine as busy as a
# loaded test machine can delay taps and their reading by tens of milliseconds, so that
# the game finds even steady taps too scattered to trust: it is let tap again (V) up to
# twice, as a player would.
calibrate() {
    start_calibration
    local round at
    for round in 1 2 3; do
        tap_along steady
        grep -q "audio-offset = " "$WORK/out" && break
        echo "  round $round: $(tail -1 "$WORK/out")"
        [ "$round" -lt 3 ] || fail "steady taps were too scattered three times"
        at=$(stat -c %s "$WORK/audio.raw")
        key v
        wait_loud_after "$at" 1000 || fail "no beat is heard after V"
    done
    # The taps are marked in yellow on the line between EARLY and LATE.
    wait_colour taps 35 190 ffff00 250 20 20 || fail "the taps are not shown"
    last_key "$1"
    wait_exit "$GAME_PID" || fail "--calibrate ended with $?"
    GAME_PID=""
}

no_beat_file_left() {
    [ -z "$(ls -A "$TMPDIR")" ] || fail "left in the temporary folder $1: $(ls "$TMPDIR")"
}

calibrate z
grep -q '^calibration: 20 taps, median [-+][0-9]* ms against the beat; audio-offset = -\?[0-9]*$' "$WORK/out" ||
    fail "no measurement printed: $(cat "$WORK/out")"
grep -q '^calibration: not stored$' "$WORK/out" || fail "Z: $(cat "$WORK/out")"
[ ! -e "$XDG_CONFIG_HOME" ] || fail "Z left a settings folder behind"
no_beat_file_left "after Z"

# The offset is set in any case, and with a vertical tab before "=": the reader takes both.
mkdir -p "$(dirname "$SETTINGS")"
printf 'lane3-key = C\nAudio-Offset = 250\naudio-offset\v= 20\n' >"$SETTINGS"
chmod 644 "$SETTINGS"
calibrate v
offset=$(sed -n 's/^calibration: .*audio-offset = \(-\?[0-9]*\)$/\1/p' "$WORK/out")
[ -n "$offset" ] || fail "no offset printed: $(cat "$WORK/out")"
grep -q "^calibration: stored in $SETTINGS\$" "$WORK/out" || fail "V: $(cat "$WORK/out")"
[ "$(cat "$SETTINGS")" = "lane3-key = C
audio-offset = $offset" ] || fail "settings after V: $(cat -A "$SETTINGS")"
[ "$(stat -c %a "$SETTINGS")" = 644 ] || fail "the settings file's mode became $(stat -c %a "$SETTINGS")"
no_beat_file_left "after V"
# The next start reads the stored offset without a word.
start_game
wait_colour title 70 110 00ff00 30 30 20 || fail "no title screen after calibrating"
grep -q 'settings.txt' "$WORK/game.err" && fail "the stored settings were refused: $(cat "$WORK/game.err")"
kill "$GAME_PID"
wait_exit "$GAME_PID" || true
GAME_PID=""

echo "taps too scattered to trust:"
cp "$SETTINGS" "$WORK/settings.before"
start_calibration
tap_along scattered
grep -q '^calibration: 20 taps too scattered to trust: the middle half of them spread over [0-9]* ms, more than the 70 ms of the GREAT window; nothing stored$' \
    "$WORK/out" || fail "scattered taps: $(cat "$WORK/out")"
grep -q 'audio-offset' "$WORK/out" && fail "scattered taps gave a figure: $(cat "$WORK/out")"
last_key z
status=0
wait_exit "$GAME_PID" || status=$?
GAME_PID=""
[ "$status" -eq 1 ] || fail "leaving scattered taps ended with $status"
cmp -s "$SETTINGS" "$WORK/settings.before" || fail "scattered taps changed the settings file"
no_beat_file_left "after scattered taps"

for signal in INT TERM; do
    echo "stopped by SIG$signal while the beat plays:"
    start_calibration
    kill "-$signal" "$GAME_PID"
    wait_exit "$GAME_PID" || true
    GAME_PID=""
    no_beat_file_left "after SIG$signal"
done

echo "a beat file left by a calibration killed while its beat was loading:"
gone=$(sh -c 'echo $$')  # a process that has ended
touch "$TMPDIR/vellquillonde-beat-$gone-AbC123.mid" "$TMPDIR/vellquillonde-beat-XyZ789.mid"
start_game
wait_colour title2 70 110 00ff00 30 30 20 || fail "no title screen"
no_beat_file_left "after the next start"
kill "$GAME_PID"
wait_exit "$GAME_PID" || true
GAME_PID=""

echo "without a sound device:"
SDL_AUDIODRIVER=alsa AUDIODEV=hw:99 "$WORK/game/vellquillonde" --calibrate >"$WORK/out" 2>"$WORK/game.err" &
GAME_PID=$!
find_window
said() { grep -q '^calibration: ' "$WORK/out"; }
wait_for said || fail "nothing said without a sound device"
[ "$(cat "$WORK/out")" = "calibration: no sound device could be opened, so there is no beat to tap along with; nothing measured, nothing stored" ] ||
    fail "without a sound device: $(cat "$WORK/out")"
# The window says so too, in yellow on its status line.
wait_colour nosound 20 258 ffff00 280 20 30 || fail "the window does not say there is no sound"
last_key z
status=0
wait_exit "$GAME_PID" || status=$?
GAME_PID=""
[ "$status" -eq 1 ] || fail "without a sound device --calibrate ended with $status"
cmp -s "$SETTINGS" "$WORK/settings.before" || fail "the settings file was written without a sound device"
echo "calibrate e2e: ok"
