#!/usr/bin/env bash
# The real-window part of the soak (bench/soak.cpp, "window"): songs played in a window
# under Xvfb, alternating MIDI and MP3 music mixed by SDL2_mixer into SDL's disk audio
# driver, each for eight seconds of random lane presses and then left with Escape. Prints
# the resident memory and the open file descriptors after each song, and their change
# from the second song (each kind of music has played once) to the last.
# Usage: bench/soak_window.sh [build folder] [songs]   (defaults: build/, 20)
set -euo pipefail
BUILD=$(cd "${1:-$(dirname "$0")/../build}" && pwd)
SONGS=${2:-20}
source "$(dirname "$0")/../tests/e2e/lib.sh" "$(dirname "$0")/../game"
start_x
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/audio.raw" "$BUILD/soak" window "$SONGS"
