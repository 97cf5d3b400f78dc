#!/usr/bin/env bash
# Pictures of the game as a player sees it in its real window, taken while a perfect
# player plays the shipped charts. The game runs on its real SDL platform under a private
# X server, with a virtual game controller (tests/e2e/pad_game.cpp): it goes from the title
# to FREE MODE and the chart's song, presses each note's lane on the note's own step, and
# is held on the frame of each chosen step while the window is photographed, its clock
# standing still meanwhile. Pictures and presses go by the song's steps, never by the
# wall clock, so a loaded machine only makes the run slower.
#
#   tools/shots/play_frames.sh docs [FOLDER]
#       a frame in the middle of the first chorus of each of the eight normal charts, tiled
#       4 x 2 in catalogue order with the chart's number and title under each:
#       FOLDER/screens-play.png (FOLDER is docs/ unless given). A chart whose frame shows a
#       GOOD (a press the game polled late on a busy machine) is played again.
#   tools/shots/play_frames.sh chorus NN OUTDIR [EVERY_MS]
#       frames about every EVERY_MS (250) ms over the first four bars of the first and of
#       the last chorus of chart NN: OUTDIR/NN/first-SSSS.png and last-SSSS.png (SSSS the
#       step shown), OUTDIR/NN/frames.txt (each frame's step, bar and the game's state on
#       it) and OUTDIR/chorus-NN.png (for each bar, a row of the first chorus's frames over
#       a row of the last chorus's frames at the same places)
#
# The notes are those of game/data/NN.sdx, the choruses those of tools/content's
# composition: run it on the checkout whose content is to be shown. It builds pad_game and
# vqchart in BUILD (build/ unless set), which must be configured.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD:-$ROOT/build}
usage() {
    echo "usage: $0 docs [FOLDER] | chorus NN OUTDIR [EVERY_MS]" >&2
    exit 2
}
MODE=${1:-}
case "$MODE" in
    docs) DOCS=${2:-$ROOT/docs} ;;
    chorus)
        if [ $# -lt 3 ] || ! [[ $2 =~ ^[0-9]+$ ]]; then usage; fi
        CHORUS_CHART=$(printf '%02d' "$((10#$2))")
        OUTDIR=$3
        EVERY_MS=${4:-250}
        ;;
    *) usage ;;
esac

# shellcheck disable=SC1091
source "$ROOT/tests/e2e/lib.sh" "$ROOT/game"

[ -f "$BUILD/CMakeCache.txt" ] ||
    fail "no build in $BUILD: configure it first (cmake -S $ROOT -B $BUILD -DCMAKE_BUILD_TYPE=RelWithDebInfo)"
nice cmake --build "$BUILD" --target pad_game vqchart -j2 >"$WORK/build.log" 2>&1 ||
    fail "pad_game and vqchart do not build (see: cmake --build $BUILD --target pad_game vqchart)"
PAD_GAME=$BUILD/pad_game
VQCHART=$ROOT/game/vqchart

# The game folder's data, copied once: the save file each game writes stays in the copy.
mkdir -p "$WORK/game"
cp -r "$ROOT/game/data" "$ROOT/game/wav" "$WORK/game/"
# A display on which the window opens at scale 1: its pixels are the game's own.
start_x 640x480
# The game and the X server that shows it go before other work where allowed (see
# start_pad_game); without the right to, they run as they are.
GAME_NICE=-5
renice -n "$GAME_NICE" -p "$XVFB_PID" >/dev/null 2>&1 || GAME_NICE=0

field() { tr ' ' '\n' <<<"$1" | sed -n "s/^$2=//p"; }

pad() { echo "$*" >&4; }

# A menu move or decision: press and release written together, which the game reads as
# one press however late it polls.
tap() { printf 'press %s\nrelease %s\n' "$1" "$1" >&4; }

# One line of the game's state (see pad_game.cpp's Report).
report() {
    local lines
    lines=$(wc -l <"$WORK/out")
    pad report
    for _ in $(seq 200); do
        [ "$(wc -l <"$WORK/out")" -gt "$lines" ] && break
        sleep 0.1
    done
    tail -1 "$WORK/out"
}

# Taps $1 and waits until the window's picture changes (a new song on the list).
move() {
    shoot before
    tap "$1"
    for _ in $(seq 100); do
        sleep 0.1
        shoot after
        cmp -s "$WORK/before.png" "$WORK/after.png" || return 0
    done
    fail "the song list did not move"
}

start_pad_game() {
    rm -f "$WORK/game/data/savedata.dat" "$WORK/pad"
    mkfifo "$WORK/pad"
    : >"$WORK/out"
    # Under Xvfb without a window manager the window may never have the focus that SDL asks
    # of joystick events by default.
    # The game judges a press by when it polls it: on a busy machine it goes first where
    # it may (it needs little of the processor), as it would on a player's own machine.
    SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=1 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null \
        nice -n "$GAME_NICE" "$PAD_GAME" "$WORK/game/" <"$WORK/pad" >"$WORK/out" 2>"$WORK/game.err" &
    GAME_PID=$!
    exec 4>"$WORK/pad"
    WID=$(timeout 30 xdotool search --sync --name "Vell Quillonde" | head -1) || fail "no window appeared"
}

stop_pad_game() {
    exec 4>&-
    kill "$GAME_PID" 2>/dev/null || true
    wait "$GAME_PID" 2>/dev/null || true
    GAME_PID=""
}

# Plays chart $1 with the plan made in $2 (tools/shots/plan.py), taking its pictures into
# $3; appends one line per picture to $3/frames.txt.
play_chart() {
    local chart=$1 plan=$2 out=$3
    # shellcheck disable=SC1091
    source "$plan/meta.sh"
    mkdir -p "$out"
    start_pad_game
    wait_colour title 70 110 00ff00 30 30 20 || fail "no title screen"
    pad plug
    pad unlock
    for _ in $(seq 50); do
        [ "$(field "$(report)" controllers)" = 1 ] && break
        sleep 0.2
    done
    tap dpdown
    wait_colour free 70 140 00ff00 30 30 20 || fail "FREE MODE was not reached on the title menu"
    tap south
    # The song list: its cyan heading.
    wait_colour list 35 22 00ffff 250 20 30 || fail "no song list"
    local button=dpright count=$MOVES
    [ "$MOVES" -lt 0 ] && button=dpleft count=$((-MOVES))
    for _ in $(seq "$count"); do move "$button"; done

    # The whole play, posted before the song starts: the pad runs each line on its step.
    cat "$plan/commands.txt" >&4
    tap south
    local state
    for _ in $(seq 300); do
        state=$(report)
        [ "$(field "$state" playing)" = 1 ] && break
        sleep 0.2
    done
    [ "$(field "$state" playing)" = 1 ] || fail "chart $chart did not start"
    [ "$(field "$state" song)" = "$SONG" ] || fail "song $(field "$state" song) was chosen, not $SONG"
    local caption
    caption=$(xdotool getwindowname "$WID") || fail "the window's caption cannot be read"
    [ "$caption" = "$TITLE " ] || fail "the window's caption is '$caption', not chart $chart's '$TITLE '"

    local held=0 step expected name label line played=0 last=0
    while read -r step expected name label; do
        held=$((held + 1))
        for _ in $(seq 3000); do
            [ "$(grep -c '^held ' "$WORK/out")" -ge "$held" ] && break
            kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended before step $step"
            sleep 0.2
        done
        line=$(grep '^held ' "$WORK/out" | sed -n "${held}p" || true)
        [ -n "$line" ] || fail "the game was not held on step $step"
        [ "$(field "$line" step)" = "$step" ] || fail "held on step $(field "$line" step), not $step"
        shoot frame
        cp "$WORK/frame.png" "$out/$name"
        pad go
        echo "$name step=$step ($label) expected-judged=$expected ${line#held }" >>"$out/frames.txt"
        # Every note pressed must have been judged; a GOOD is a press the game polled late
        # (a loaded machine), and shows as such in the pictures.
        [ "$(field "$line" judged)" = "$expected" ] ||
            echo "chart $chart step $step: $expected notes played, $(field "$line" judged) judged" >&2
        played=$expected last=$step
    done <"$plan/shots.txt"
    echo "chart $chart: $played notes played before step $last: GREAT $(field "$line" great)," \
        "GOOD $(field "$line" good), OK $(field "$line" ok), not judged $((played - $(field "$line" judged)))"
    stop_pad_game
}

FONT=$(fc-match -f '%{file}' 'DejaVu Sans:bold')

if [ "$MODE" = docs ]; then
    # The normal charts in catalogue order, as the song list and docs/SONGS.md show them.
    # A frame that shows a late press's GOOD (a busy machine) is taken again, twice at most.
    for chart in 01 02 04 03 05 06 07 08; do
        python3 "$ROOT/tools/shots/plan.py" "$ROOT" "$VQCHART" "$chart" docs "$WORK/plan-$chart"
        for _ in 1 2 3; do
            rm -rf "$WORK/docs-$chart"
            play_chart "$chart" "$WORK/plan-$chart" "$WORK/docs-$chart"
            [ "$(field "$(cat "$WORK/docs-$chart/frames.txt")" shown)" = GREAT ] && break
            echo "chart $chart: the frame shows $(field "$(cat "$WORK/docs-$chart/frames.txt")" shown), not GREAT"
        done
    done
    montage_args=()
    for chart in 01 02 04 03 05 06 07 08; do
        read -r _ _ name label <"$WORK/plan-$chart/shots.txt"
        montage_args+=(-label "$label" "$WORK/docs-$chart/$name")
    done
    mkdir -p "$DOCS"
    montage -font "$FONT" -pointsize 13 -fill white -background '#10121a' "${montage_args[@]}" \
        -tile 4x2 -geometry 320x320+4+4 -depth 8 "PNG24:$DOCS/screens-play.png"
    echo "wrote $DOCS/screens-play.png"
    exit 0
fi

# chorus NN OUTDIR
python3 "$ROOT/tools/shots/plan.py" "$ROOT" "$VQCHART" "$CHORUS_CHART" chorus "$WORK/plan" "$EVERY_MS"
frames=$OUTDIR/$CHORUS_CHART
rm -rf "$frames"
play_chart "$CHORUS_CHART" "$WORK/plan" "$frames"
# shellcheck disable=SC1091
source "$WORK/plan/meta.sh"
per_bar=$(awk '$3 ~ /^first-/ {n++} END {print n / 4}' "$WORK/plan/shots.txt")
args=()
for bar in 1 2 3 4; do
    for which in first last; do
        while read -r _ _ name label; do
            args+=(-label "$label" "$frames/$name")
        done < <(grep " $which chorus bar $bar " "$WORK/plan/shots.txt" || true)
    done
done
montage -font "$FONT" -pointsize 12 -fill white -background '#10121a' "${args[@]}" \
    -tile "${per_bar}x" -geometry 320x320+3+3 "$WORK/sheet.png"
first_bar=${CHORUSES%%+*}
last_bar=$(awk '{print $NF}' <<<"$CHORUSES" | cut -d+ -f1)
convert "$WORK/sheet.png" -gravity north -background '#10121a' -splice 0x34 -font "$FONT" -pointsize 18 \
    -fill white -annotate +0+8 \
    "Chart $CHORUS_CHART $TITLE: first chorus (bar $first_bar) over last chorus (bar $last_bar), four bars" \
    -depth 8 "PNG24:$OUTDIR/chorus-$CHORUS_CHART.png"
echo "wrote $frames/ and $OUTDIR/chorus-$CHORUS_CHART.png"
