#!/usr/bin/env bash
# A display that does not do its part. One that takes the connection and never answers
# ends the start after 10 seconds with a sentence, and a stop signal ends it at once; one
# that refuses every connection is tried a few times, and the sentence gives SDL's reason;
# one that refuses only the first connections is waited for, and the game opens.
source "$(dirname "$0")/lib.sh"
HERE=$(cd "$(dirname "$0")" && pwd)
copy_game
mkdir -p "$WORK/runtime" /tmp/.X11-unix
chmod 700 "$WORK/runtime"
export XDG_RUNTIME_DIR=$WORK/runtime  # no Wayland socket in it
unset WAYLAND_DISPLAY SDL_VIDEODRIVER

FAKE_PID=""
FAKE_SOCKET=""
stop_fake() {
    if [ -n "$FAKE_PID" ]; then
        kill "$FAKE_PID" 2>/dev/null || true
        wait "$FAKE_PID" 2>/dev/null || true
    fi
    [ -z "$FAKE_SOCKET" ] || rm -f "$FAKE_SOCKET"
    FAKE_PID=""
}
trap 'stop_fake; cleanup' EXIT

# Starts the fake display server in mode $1 on a free display number, put in FAKE_DISPLAY.
start_fake() {
    local n=6100
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    python3 "$HERE/fake_display.py" "$n" "$1" >"$WORK/fake.out" 2>"$WORK/fake.log" &
    FAKE_PID=$!
    FAKE_SOCKET=/tmp/.X11-unix/X$n
    for _ in $(seq 50); do
        grep -q ready "$WORK/fake.out" 2>/dev/null && break
        sleep 0.1
    done
    grep -q ready "$WORK/fake.out" || fail "the fake display did not start"
    FAKE_DISPLAY=:$n
}

# Runs the game on FAKE_DISPLAY; sends SIGTERM after $1 seconds when given. Sets STATUS,
# TOOK (ms from start, or from the signal) and leaves standard error in $WORK/run.err.
run_on_fake() {
    local began signalled
    began=$(date +%s%N)
    DISPLAY=$FAKE_DISPLAY SDL_AUDIODRIVER=dummy "$WORK/game/vellquillonde" 2>"$WORK/run.err" &
    local pid=$!
    if [ -n "${1:-}" ]; then
        sleep "$1"
        signalled=$(date +%s%N)
        kill -TERM "$pid"
        began=$signalled
    fi
    # At most 40 s, whatever the game does.
    local end=$((SECONDS + 40))
    while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$end" ]; do
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && { kill -9 "$pid"; fail "the game was still running after 40 s"; }
    STATUS=0
    wait "$pid" || STATUS=$?
    TOOK=$((($(date +%s%N) - began) / 1000000))
    echo "  status $STATUS after $TOOK ms; standard error:"
    sed 's/^/    /' "$WORK/run.err"
}

echo "a display that never answers:"
start_fake silent
run_on_fake
[ "$STATUS" -eq 1 ] || fail "status $STATUS, not 1"
# Not before its 10 s; after them, as soon as a busy machine lets it.
[ "$TOOK" -ge 9500 ] && [ "$TOOK" -lt 25000 ] || fail "gave up after $TOOK ms, not 10 s"
grep -qxF "vellquillonde: the display $FAKE_DISPLAY did not answer within 10 seconds: no window could be opened." \
    "$WORK/run.err" || fail "no sentence"

echo "the same, stopped by SIGTERM after 2 s:"
run_on_fake 2
[ "$STATUS" -eq 143 ] || fail "status $STATUS, not 143 (ended by SIGTERM)"
# Without the signal the game would have waited 8 s more for the display.
[ "$TOOK" -lt 6000 ] || fail "ended $TOOK ms after SIGTERM"
stop_fake

echo "a display that refuses every connection:"
start_fake refuse
run_on_fake
[ "$STATUS" -eq 1 ] || fail "status $STATUS, not 1"
grep -q "^vellquillonde: no window could be opened on the display $FAKE_DISPLAY (.\+)\.$" "$WORK/run.err" ||
    fail "the sentence does not name the display and SDL's reason"
grep -q "no display" "$WORK/run.err" && fail "a display that refuses was called no display"
tries=$(grep -c connection "$WORK/fake.log")
echo "  $tries connections tried"
[ "$tries" -ge 3 ] || fail "only $tries connections tried"
# A few tries 0.3, 0.6 and 0.9 s apart, not the 10 s wait of a display that never answers.
[ "$TOOK" -lt 9000 ] || fail "took $TOOK ms to give up"
stop_fake

echo "a display that refuses the first two connections only:"
start_x
REAL=${DISPLAY#:}
start_fake "refuse:2:$REAL"
DISPLAY=$FAKE_DISPLAY SDL_AUDIODRIVER=dummy "$WORK/game/vellquillonde" 2>"$WORK/run.err" &
GAME_PID=$!
find_window
"$CLOSE_WINDOW" "$WID"
wait_exit "$GAME_PID" || fail "the game ended with status $?"
GAME_PID=""
sed 's/^/    /' "$WORK/run.err"
[ "$(grep -c connection "$WORK/fake.log")" -ge 3 ] || fail "the game did not come through a refused connection"
[ -s "$WORK/game/data/savedata.dat" ] || fail "no save file after the close box"
echo "display trouble e2e: ok"
