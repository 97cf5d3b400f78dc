#!/usr/bin/env bash
# The player's gamecontrollerdb.txt against the start of the game, on the real window under
# Xvfb: for each file, the time from exec to the first title screen (the window answers
# nothing before it), and the peak resident memory up to then (bench/startup_time, one
# start per round, medians).
# Usage: bench/controller_mappings.sh [-n rounds] [-c "cases"] [game folder]
#        cases (default all): none real 20000 80000 sparse
#          none    no mapping file
#          real    2000 mappings, the size of SDL's community database for all systems
#          20000, 80000  that many mappings, each for this system and a controller of its own
#          sparse  a file of 4 GiB that takes no room on the disk (all zeros)
set -euo pipefail
ROUNDS=3
CASES="none real 20000 80000 sparse"
while getopts "n:c:" opt; do
    case $opt in
        n) ROUNDS=$OPTARG ;;
        c) CASES=$OPTARG ;;
        *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
HERE=$(cd "$(dirname "$0")" && pwd)
FOLDER=$(cd "${1:-$HERE/../game}" && pwd)
source "$HERE/../tests/e2e/lib.sh" "$FOLDER"
start_x
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
copy_game

# N mapping lines of about 260 bytes, each with a GUID of its own.
mappings() {
    python3 - "$1" <<'PY'
import sys
for i in range(int(sys.argv[1])):
    print(f"03000000{i:08x}0000{i:08x}0000,Pad {i},a:b0,b:b1,back:b6,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,"
          "dpup:h0.1,guide:b8,leftshoulder:b4,leftstick:b9,lefttrigger:a2,leftx:a0,lefty:a1,rightshoulder:b5,"
          "rightstick:b10,righttrigger:a5,rightx:a3,righty:a4,start:b7,x:b2,y:b3,platform:Linux,")
PY
}

for c in $CASES; do
    export XDG_CONFIG_HOME="$WORK/config-$c"
    file="$XDG_CONFIG_HOME/vellquillonde/gamecontrollerdb.txt"
    mkdir -p "$(dirname "$file")"
    case $c in
        none) ;;
        real) mappings 2000 >"$file" ;;
        sparse) truncate -s 4G "$file" ;;
        *) mappings "$c" >"$file" ;;
    esac
    echo "case=$c file_bytes=$( [ -e "$file" ] && stat -c %s "$file" || echo 0) lines=$( [ "$c" = sparse ] && echo 0 || cat "$file" 2>/dev/null | wc -l)"
    "$HERE/../build/startup_time" -n "$ROUNDS" -i 1 -t 600 "$WORK/game" | grep -v '^round=' | sed 's/^/  /'
done
