#!/usr/bin/env bash
# A huge gamecontrollerdb.txt in the settings folder does not hold the game's start: with a
# file of 80,000 mappings (23 MB) and with one of 4 GiB that takes no room on the disk, the
# title comes and answers the close box as without one, the game's memory stays small, and
# standard error names the file as cut short. (Before, the whole file was handed to SDL,
# which took minutes and gigabytes with the window answering nothing.)
source "$(dirname "$0")/lib.sh"
start_x
copy_game
export XDG_CONFIG_HOME="$WORK/config"
DB="$XDG_CONFIG_HOME/vellquillonde/gamecontrollerdb.txt"
mkdir -p "$(dirname "$DB")"

for kind in lines sparse; do
    rm -f "$DB"
    if [ $kind = lines ]; then
        python3 - "$DB" <<'PY'
import sys
with open(sys.argv[1], "w") as out:
    for i in range(80000):
        out.write(f"03000000{i:08x}0000{i:08x}0000,Pad {i},a:b0,b:b1,back:b6,dpdown:h0.4,dpleft:h0.8,"
                  "dpright:h0.2,dpup:h0.1,guide:b8,leftshoulder:b4,leftstick:b9,lefttrigger:a2,leftx:a0,"
                  "lefty:a1,rightshoulder:b5,rightstick:b10,righttrigger:a5,rightx:a3,righty:a4,start:b7,"
                  "x:b2,y:b3,platform:Linux,\n")
PY
    else
        truncate -s 4G "$DB"
    fi
    echo "a mappings file of $(stat -c %s "$DB") bytes ($kind):"
    start_game
    wait_colour "title-$kind" 70 110 00ff00 30 30 20 || fail "no title screen with the mappings file ($kind)"
    peak=$(awk '/^VmHWM:/ {print $2}' "/proc/$GAME_PID/status")
    echo "  peak resident memory $((peak / 1024)) MiB"
    [ "$peak" -lt $((200 * 1024)) ] || fail "the game took $((peak / 1024)) MiB with the mappings file ($kind)"
    grep -qxF "$DB: longer than 2 MiB; only the controller mappings in its first 2 MiB are taken" "$WORK/game.err" ||
        fail "the cut file was not named ($kind): $(cat "$WORK/game.err")"
    "$CLOSE_WINDOW" "$WID"
    wait_exit "$GAME_PID" || fail "the close box ended the game with status $? ($kind)"
    GAME_PID=""
done
echo "controller mappings e2e: ok"
