#!/usr/bin/env bash
# Song play on the real window under Xvfb:
#  - CPU share of one core while a 60-second chart plays, and the lateness of judgement
#    for key presses injected at known times (p99 target: at most 1 ms);
#  - with SDL's disk audio driver, the time from the step clock's start to the first
#    non-silent sample of a MIDI and of an MP3 song, five runs each (target: under 30 ms).
# Usage: bench/play_realwindow.sh [build folder] [seconds]   (defaults: build/, 60)
set -euo pipefail
BUILD=$(cd "${1:-$(dirname "$0")/../build}" && pwd)
SECONDS_OF_PLAY=${2:-60}
PROGRAM="$BUILD/play_realwindow"
source "$(dirname "$0")/../tests/e2e/lib.sh" "$(dirname "$0")/../game"
start_x

SDL_AUDIODRIVER=dummy "$PROGRAM" play "$SECONDS_OF_PLAY"

# Test music that sounds from its very first sample: a MIDI note at time 0 and an MP3 of
# a tone that begins at once.
python3 - "$WORK/tone.mid" <<'PY'
import struct, sys
track = bytes([0x00, 0xC0, 0x00, 0x00, 0x90, 60, 127, 0x83, 0x60, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00])
data = b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + b"MTrk" + struct.pack(">I", len(track)) + track
open(sys.argv[1], "wb").write(data)
PY
sox -n -r 44100 -c 2 -b 16 "$WORK/tone.wav" synth 2 sine 440 vol 0.5
lame --quiet -b 128 "$WORK/tone.wav" "$WORK/tone.mp3"

for music in tone.mid tone.mp3; do
    for run in 1 2 3 4 5; do
        rm -f "$WORK/audio.raw"
        SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/audio.raw" "$PROGRAM" music "$WORK/$music" "$WORK/audio.raw"
    done
done
