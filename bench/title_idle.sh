#!/usr/bin/env bash
# The game's start and its title screen on the real window under Xvfb, with the game's own
# sound set-up (SDL's disk audio driver, written to /dev/null at the pace of a real device):
# for each game folder given (default: game/), in paired, interleaved rounds,
#  - the time from exec to the first title screen presented on the screen,
#  - the resident memory on the title,
#  - the CPU share of one core while the game sits on the title for 10 seconds;
# then the medians per folder and the paired ratios against the first (bench/startup_time).
# To compare with an older build, build it in a folder of its own and give its game/ first.
# Usage: bench/title_idle.sh [-n rounds] [-i idle seconds] [game folder...]
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
OPTIONS=()
while getopts "n:i:" opt; do
    case $opt in
        n | i) OPTIONS+=("-$opt" "$OPTARG") ;;
        *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
FOLDERS=()
for f in "${@:-$HERE/../game}"; do FOLDERS+=("$(cd "$f" && pwd)"); done
source "$HERE/../tests/e2e/lib.sh" "${FOLDERS[0]}"
start_x
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null

# A private copy of each folder (its save file is removed before every start).
copies=()
for i in "${!FOLDERS[@]}"; do
    mkdir -p "$WORK/game$i"
    cp "${FOLDERS[$i]}/vellquillonde" "$WORK/game$i/"
    cp -r "${FOLDERS[$i]}/data" "${FOLDERS[$i]}/wav" "$WORK/game$i/"
    copies+=("$WORK/game$i")
    echo "game$i = ${FOLDERS[$i]}"
done
"$HERE/../build/startup_time" "${OPTIONS[@]}" "${copies[@]}"
