#!/usr/bin/env bash
# A scripted perfect player on the real window under Xvfb (bench/press_timing.cpp): every
# note pressed 10 ms after its step begins, with the keyboard (XTest) and with a virtual
# game controller, on the hard chart 16 and the easy chart 01, beside 0, 2 and 4 busy
# processes (`while :; do :; done`). For each build folder given, in rounds that alternate
# the builds, prints every run, then per build, device and load the sums and figures over
# both charts and all rounds: presses, presses lost (never judged), GREAT's share,
# press-to-judgement median / p99 / max, and the median CPU share of one core of the
# game's main thread during play.
# Usage: bench/press_timing.sh [-n rounds] [-l "loads"] [-d "devices"] [-c "charts"] build_folder...
#        (default: 1 round, loads "0 2 4", devices "kbd pad", charts "16.sdx 01.sdx", build/)
# To measure another checkout, copy press_timing.cpp into its bench/ and build the
# press_timing target there (its CMakeLists.txt links it with X11::X11 and X11::Xtst).
set -euo pipefail
ROUNDS=1
LOADS="0 2 4"
DEVICES="kbd pad"
CHARTS="16.sdx 01.sdx"
while getopts "n:l:d:c:" opt; do
    case $opt in
        n) ROUNDS=$OPTARG ;;
        l) LOADS=$OPTARG ;;
        d) DEVICES=$OPTARG ;;
        c) CHARTS=$OPTARG ;;
        *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
HERE=$(cd "$(dirname "$0")" && pwd)
BUILDS=()
for b in "${@:-$HERE/../build}"; do BUILDS+=("$(cd "$b" && pwd)"); done
source "$HERE/../tests/e2e/lib.sh" "$HERE/../game"
start_x
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
export XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/share"
export VQ_RAW=1

BUSY=()
stop_busy() {
    for pid in "${BUSY[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${BUSY[@]}"; do wait "$pid" 2>/dev/null || true; done
    BUSY=()
}
trap 'stop_busy; cleanup' EXIT

LOG="$WORK/runs.txt"
for round in $(seq "$ROUNDS"); do
    order=("${BUILDS[@]}")
    if [ $((round % 2)) -eq 0 ]; then order=($(printf '%s\n' "${BUILDS[@]}" | tac)); fi
    for load in $LOADS; do
        for _ in $(seq "$load"); do
            sh -c 'while :; do :; done' &
            BUSY+=($!)
        done
        for build in "${order[@]}"; do
            for device in $DEVICES; do
                for chart in $CHARTS; do
                    "$build/press_timing" "$chart" "$device" 2>/dev/null |
                        sed "s|^|build=$build load=$load |" | tee -a "$LOG" | sed 's/ raw=.*//' || true
                done
            done
        done
        stop_busy
    done
done

python3 - "$LOG" "${BUILDS[@]}" <<'PY'
import statistics, sys
from collections import defaultdict
log, builds = sys.argv[1], sys.argv[2:]
runs = defaultdict(list)  # (build, device, load) -> the runs' fields
for line in open(log):
    fields = dict(w.split("=", 1) for w in line.split() if "=" in w)
    runs[(fields["build"], fields["device"], fields["load"])].append(fields)
def pct(values, share):
    return values[min(len(values) - 1, int(share * (len(values) - 1) + 0.5))] if values else float("nan")
print(f"{'build':40s} {'device':6s} {'load':4s} {'presses':>7s} {'lost':>5s} {'GREAT%':>7s} "
      f"{'p2j med':>8s} {'p2j p99':>8s} {'p2j max':>8s} {'CPU%':>6s}")
for build in builds:
    for device in ("kbd", "pad"):
        for load in sorted({k[2] for k in runs}, key=int):
            fs = runs.get((build, device, load))
            if not fs:
                continue
            presses = sum(int(f["presses"]) for f in fs)
            lost = sum(int(f["lost"]) for f in fs)
            great = sum(int(f["great"]) for f in fs)
            values = sorted(float(v) for f in fs for v in f.get("raw", "").split(",") if v)
            cpu = statistics.median(float(f["cpu_pct"]) for f in fs)
            print(f"{build[-40:]:40s} {device:6s} {load:4s} {presses:7d} {lost:5d} {100 * great / presses:7.2f} "
                  f"{pct(values, .5):8.2f} {pct(values, .99):8.2f} {pct(values, 1):8.2f} {cpu:6.2f}")
PY

