#!/usr/bin/env bash
# Smooth motion against step-wise motion on the real window under Xvfb, with the game's own
# sound (SDL's disk audio driver, written to /dev/null at a real device's pace) playing the
# shipped MP3 song. At each load (that many busy processes beside the game), in rounds that
# alternate the two, it plays a song each way and reports per way the medians of: frames
# shown a second, the median and p99 gap between frames, and the game's processor time as a
# share of one core; then the median of the paired ratios smooth / steps of that time.
# Usage: bench/smooth_realwindow.sh [-n rounds] [-s seconds] [-l "loads"] [build_folder]
#        (default: 5 rounds, 20 s songs, loads "0 2", build/)
set -euo pipefail
ROUNDS=5
SECONDS_OF_PLAY=20
LOADS="0 2"
while getopts "n:s:l:" opt; do
    case $opt in
        n) ROUNDS=$OPTARG ;;
        s) SECONDS_OF_PLAY=$OPTARG ;;
        l) LOADS=$OPTARG ;;
        *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=$(cd "${1:-$HERE/../build}" && pwd)
source "$HERE/../tests/e2e/lib.sh" "$HERE/../game"
start_x
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
export XDG_CONFIG_HOME="$WORK/config"

BUSY=()
stop_busy() {
    for pid in "${BUSY[@]}"; do kill "$pid" 2>/dev/null || true; done
    BUSY=()
}
trap 'stop_busy; cleanup' EXIT

LOG="$WORK/runs.txt"
for load in $LOADS; do
    for _ in $(seq "$load"); do
        sh -c 'while :; do :; done' &
        BUSY+=($!)
    done
    for round in $(seq "$ROUNDS"); do
        order="steps smooth"
        [ $((round % 2)) -eq 0 ] && order="smooth steps"
        for motion in $order; do
            "$BUILD/smooth_realwindow" "$motion" "$SECONDS_OF_PLAY" 2>/dev/null | sed "s|^|load=$load round=$round |" |
                tee -a "$LOG"
        done
    done
    stop_busy
done

python3 - "$LOG" <<'PY'
import statistics, sys
from collections import defaultdict
runs = defaultdict(dict)  # (load, round) -> motion -> fields
for line in open(sys.argv[1]):
    f = dict(kv.split("=", 1) for kv in line.split())
    runs[(f["load"], f["round"])][f["motion"]] = f
for load in sorted({k[0] for k in runs}, key=int):
    rounds = [v for k, v in runs.items() if k[0] == load and len(v) == 2]
    print(f"== load {load} ({len(rounds)} paired rounds)")
    for motion in ("steps", "smooth"):
        med = lambda key: statistics.median(float(r[motion][key]) for r in rounds)
        print(f"  {motion:6s} fps {med('fps'):6.1f}  gap p50 {med('gap_p50_ms'):6.1f} ms  "
              f"gap p99 {med('gap_p99_ms'):6.1f} ms  cpu {med('cpu_pct'):6.2f} %  refresh {med('refresh_hz'):.0f} Hz")
    ratio = statistics.median(float(r["smooth"]["cpu_pct"]) / float(r["steps"]["cpu_pct"]) for r in rounds)
    print(f"  cpu smooth / steps (median of paired ratios): {ratio:.2f}")
PY
