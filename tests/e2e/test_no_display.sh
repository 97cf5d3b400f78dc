#!/usr/bin/env bash
# Without a desktop to open a window on, the game says so in one sentence and ends with
# status 1 at once, instead of waiting unseen for keys; a start right after it is not
# taken for a second copy. A DISPLAY that names no X server is tried a few times, and the
# sentence names it with SDL's reason.
source "$(dirname "$0")/lib.sh"
copy_game
# No X11 and no Wayland: an empty runtime folder holds no default Wayland socket either.
mkdir -p "$WORK/runtime"
chmod 700 "$WORK/runtime"
export XDG_RUNTIME_DIR=$WORK/runtime
unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER
SENTENCE="vellquillonde: no display: set DISPLAY or WAYLAND_DISPLAY to the desktop the game should open its window on, or name a video driver in SDL_VIDEODRIVER."

for start in first second stale-display; do
    began=$(date +%s%N)
    status=0
    display=()
    if [ "$start" = stale-display ]; then
        n=5000
        while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
        display=(DISPLAY=":$n")
    fi
    env "${display[@]}" SDL_AUDIODRIVER=dummy timeout 40 "$WORK/game/vellquillonde" 2>"$WORK/$start.err" || status=$?
    took=$((($(date +%s%N) - began) / 1000000))
    echo "$start start: status $status after $took ms; standard error:"
    sed 's/^/  /' "$WORK/$start.err"
    [ "$status" -eq 1 ] || fail "the $start start ended with status $status, not 1"
    # A game waiting unseen for keys would run until the timeout (status 124); the stale
    # display is tried a few times, under 2 s of pauses.
    [ "$took" -lt 15000 ] || fail "the $start start took $took ms to give up"
    if [ "$start" = stale-display ]; then
        grep -q "^vellquillonde: no window could be opened on the display :$n (.\+)\.$" "$WORK/$start.err" ||
            fail "the $start start did not name the display and SDL's reason"
    else
        grep -qxF "$SENTENCE" "$WORK/$start.err" || fail "the $start start did not say why it could not run"
    fi
done
[ ! -e "$WORK/game/data/savedata.dat" ] || fail "a save file was written without a window"
echo "no display e2e: ok"
