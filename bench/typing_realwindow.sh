#!/usr/bin/env bash
# Typing speed of the ready text and of "FAILED..." on the real window under Xvfb: the
# intervals between the frames handed to the window (targets: 70 ms and 150 ms).
# Usage: bench/typing_realwindow.sh [build folder] [runs]   (defaults: build/, 5)
set -euo pipefail
BUILD=$(cd "${1:-$(dirname "$0")/../build}" && pwd)
source "$(dirname "$0")/../tests/e2e/lib.sh" "$(dirname "$0")/../game"
start_x
SDL_AUDIODRIVER=dummy "$BUILD/play_realwindow" typing "${2:-5}"
