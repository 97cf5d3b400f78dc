#!/usr/bin/env bash
# Measures, on the real window under Xvfb:
#  - the time from starting the game to the first title screen on the window (the green
#    cursor visible), over five starts (median and spread);
#  - the CPU time the game uses while it sits on the title screen for 10 seconds, as a
#    share of one core.
# Usage: bench/title_idle.sh [game folder]   (default: game/)
set -euo pipefail
GAME_SRC=$(cd "${1:-$(dirname "$0")/../game}" && pwd)
source "$(dirname "$0")/../tests/e2e/lib.sh" "$GAME_SRC"
start_x
copy_game
export SDL_AUDIODRIVER=dummy

starts=()
for run in 1 2 3 4 5; do
    t0=$(date +%s%N)
    "$WORK/game/vellquillonde" 2>/dev/null &
    GAME_PID=$!
    WID=$(timeout 20 xdotool search --sync --name "Vell Quillonde" | head -1)
    while :; do
        shoot start
        [ "$(count_colour start 70 110 00ff00 30 30)" -gt 20 ] && break
    done
    t1=$(date +%s%N)
    starts+=($(((t1 - t0) / 1000000)))
    if [ "$run" -lt 5 ]; then
        kill "$GAME_PID"
        wait "$GAME_PID" 2>/dev/null || true
    fi
done
sorted=($(printf '%s\n' "${starts[@]}" | sort -n))
echo "start to first title screen (ms, 5 runs, includes screenshot polling of ~50-100 ms): ${starts[*]}; median ${sorted[2]}"

ticks() { awk '{print $14 + $15}' "/proc/$GAME_PID/stat"; }
hz=$(getconf CLK_TCK)
sleep 1
c0=$(ticks); w0=$(date +%s%N)
sleep 10
c1=$(ticks); w1=$(date +%s%N)
awk -v c=$((c1 - c0)) -v hz="$hz" -v w=$(((w1 - w0) / 1000000)) \
    'BEGIN { printf "CPU on the title screen: %.2f %% of one core over %.1f s\n", 100 * c / hz * 1000 / w, w / 1000 }'
