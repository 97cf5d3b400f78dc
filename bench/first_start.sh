#!/usr/bin/env bash
# A new player's first minutes: a fresh clone of the given commit (default HEAD), its
# scripts/run under Xvfb, and the seconds from the command to the first title screen on
# the window; then, in the same clone, the rest of scripts/test's build (everything), so
# that the two builds compare. The Debian packages must be installed already (the figure
# is the build, not the download), and no compiler cache is used.
# Usage: bench/first_start.sh [commit]
set -euo pipefail
# The whole script is one block, read before it runs: the background subshell below shares
# the script's open file with this shell, and could move where the shell reads next.
{
HERE=$(cd "$(dirname "$0")" && pwd)
COMMIT=${1:-HEAD}
source "$HERE/../tests/e2e/lib.sh" "$HERE/../game"
git -C "$HERE/.." worktree add --detach -q "$WORK/clone" "$COMMIT"
trap 'git -C "$HERE/.." worktree remove --force "$WORK/clone"; cleanup' EXIT
start_x
export CCACHE_DISABLE=1
unset CMAKE_CXX_COMPILER_LAUNCHER
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null

begin=$(date +%s.%N)
(cd "$WORK/clone" && scripts/run > "$WORK/run.log" 2>&1) &
GAME_PID=$!
WID=$(timeout 3600 xdotool search --sync --onlyvisible --name "Vell Quillonde" | head -1) || fail "no window"
wait_colour title 70 110 00ff00 30 30 20 || fail "no title screen"
title=$(date +%s.%N)
# scripts/run ends in the game itself (exec), a child of the subshell.
pkill -P "$GAME_PID" || true
wait "$GAME_PID" 2>/dev/null || true
GAME_PID=""

# What scripts/test builds beyond what scripts/run built, in the same build folder.
(cd "$WORK/clone" && scripts/build > "$WORK/build.log" 2>&1)
done_all=$(date +%s.%N)
awk -v b="$begin" -v t="$title" -v d="$done_all" -v c="$COMMIT" 'BEGIN {
    printf "commit %s\n", c
    printf "scripts/run to the first title: %.0f s\n", t - b
    printf "then the rest of the full build: %.0f s (scripts/run plus this: %.0f s)\n", d - t, d - b
}'
exit
}
