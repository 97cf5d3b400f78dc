#!/usr/bin/env bash
# The list of 1,000 own song folders on the real window under Xvfb (bench/own_list_realwindow.cpp):
# on a first start (no songs cache) and a later one, the time from asking for the list to
# its first frame, the longest time the window went unanswered meanwhile, and the frames of
# progress shown. Prints every start, then the medians and `uptime`.
# Usage: bench/own_list_realwindow.sh [-n rounds] [build folder]   (default: 3 rounds, build/)
set -euo pipefail
ROUNDS=3
while getopts "n:" opt; do
    case $opt in
        n) ROUNDS=$OPTARG ;;
        *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=$(cd "${1:-$HERE/../build}" && pwd)
source "$HERE/../tests/e2e/lib.sh" "$HERE/../game"
start_x
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
"$BUILD/own_list_realwindow" "$ROUNDS" 2>/dev/null | tee "$WORK/runs.txt"
python3 - "$WORK/runs.txt" <<'PY'
import statistics, sys
from collections import defaultdict
runs = defaultdict(lambda: defaultdict(list))
for line in open(sys.argv[1]):
    fields = dict(f.split("=", 1) for f in line.split() if "=" in f)
    for key, value in fields.items():
        if key != "start":
            runs[fields["start"]][key].append(float(value))
for start in ("first", "later"):
    print(start + " start: " + ", ".join(f"{k} median {statistics.median(v):.1f} (max {max(v):.1f})"
                                         for k, v in runs[start].items()))
PY
uptime
