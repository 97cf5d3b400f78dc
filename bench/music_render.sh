#!/usr/bin/env bash
# Renders every shipped tune (game/data/*.mid and *.mp3) through the game's own sound path
# with two builds (bench/music_render.cpp) and compares them: peak, loudness (RMS, dBFS),
# length and whether the samples are the same, from each piece's first sound to its last.
# Each build renders all the tunes one after another in one run, as one game plays them.
# Usage: bench/music_render.sh old_build_folder new_build_folder
set -euo pipefail
OLD=$(cd "$1" && pwd)
NEW=$(cd "$2" && pwd)
DATA=$(cd "$(dirname "$0")/../game/data" && pwd)
WORK=$(mktemp -d /tmp/vq-render-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null SDL_DISKAUDIODELAY=0

tunes=("$DATA"/*.mid "$DATA"/*.mp3)
for side in old new; do
    build=$OLD
    [ "$side" = new ] && build=$NEW
    args=()
    for tune in "${tunes[@]}"; do args+=("$tune" "$WORK/$side-$(basename "$tune").raw"); done
    "$build/music_render" "${args[@]}" >/dev/null 2>&1
done

python3 - "$WORK" "${tunes[@]}" <<'PY'
import array, math, os, sys
work, tunes = sys.argv[1], sys.argv[2:]
def load(path):
    samples = array.array("h")
    with open(path, "rb") as f:
        samples.frombytes(f.read())
    first = next((i for i, s in enumerate(samples) if s), len(samples))
    last = next((i for i in range(len(samples) - 1, -1, -1) if samples[i]), -1)
    return samples[first - first % 2 : last + 1]
def describe(s):
    if not s:
        return 0, float("-inf")
    peak = max(abs(x) for x in s)
    rms = math.sqrt(sum(x * x for x in s) / len(s))
    return peak, 20 * math.log10(rms / 32768) if rms else float("-inf")
all_same = True
for tune in tunes:
    name = os.path.basename(tune)
    old, new = load(f"{work}/old-{name}.raw"), load(f"{work}/new-{name}.raw")
    (po, lo), (pn, ln) = describe(old), describe(new)
    same = old == new
    all_same &= same
    print(f"{name:10s} old: {len(old)//2:8d} frames peak {po:5d} loudness {lo:7.2f} dBFS | "
          f"new: {len(new)//2:8d} frames peak {pn:5d} loudness {ln:7.2f} dBFS | "
          f"{'same samples' if same else 'DIFFERENT samples'}")
print("every tune renders to the same samples" if all_same else "some tunes differ")
PY
