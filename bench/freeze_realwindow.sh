#!/usr/bin/env bash
# Hostile files against the song set-up on the real window under Xvfb, with the game's own
# sound (SDL's disk audio driver, written to /dev/null at the pace of a real device): for
# each file, the time from asking the window to close to the song set-up's end (asked as
# soon as the game's thread stops reading its events, see bench/freeze_realwindow.cpp),
# the longest time the game's thread went without reading them, and the bytes written to
# standard error.
# Usage: bench/freeze_realwindow.sh [-c "cases"] [build_folder]
#        cases (default all): midi-normal midi-dense-256k midi-dense-1m midi-dense-4m midi-dense-31m
#                             jpeg-plain jpeg-scans mp3-sparse png-huge bmp-huge
set -euo pipefail
CASES="midi-normal midi-dense-256k midi-dense-1m midi-dense-4m midi-dense-31m jpeg-plain jpeg-scans mp3-sparse png-huge bmp-huge"
while getopts "c:" opt; do
    case $opt in
        c) CASES=$OPTARG ;;
        *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=$(cd "${1:-$HERE/../build}" && pwd)
source "$HERE/../tests/e2e/lib.sh" "$HERE/../game"
start_x
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null

# MIDI: one track of `pairs` note-on/note-off pairs all at time 0 (8 bytes a pair), or a
# single note when pairs is 0.
midi() {
    python3 - "$1" "$2" <<'PY'
import struct, sys
pairs = int(sys.argv[2])
if pairs == 0:
    track = bytes([0x00, 0xC0, 0x00, 0x00, 0x90, 60, 127, 0x83, 0x60, 0x80, 60, 0])
else:
    track = b"".join(bytes([0x00, 0x90, 36 + i % 60, 100, 0x00, 0x80, 36 + i % 60, 0]) for i in range(pairs))
track += bytes([0x00, 0xFF, 0x2F, 0x00])
data = b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + b"MTrk" + struct.pack(">I", len(track)) + track
open(sys.argv[1], "wb").write(data)
PY
}

# A 4096 x 4096 picture as a plain JPEG, or as a progressive one whose smallest scan of
# the first component is repeated until the file holds 3000 scans (the decoder goes over
# the whole component for each).
jpeg() {
    convert -size 4096x4096 gradient:white-navy -depth 8 "$WORK/picture.ppm"
    if [ "$2" = plain ]; then
        cjpeg -quality 75 "$WORK/picture.ppm" >"$1"
        return
    fi
    cjpeg -quality 75 -progressive "$WORK/picture.ppm" >"$WORK/progressive.jpg"
    python3 - "$WORK/progressive.jpg" "$1" 3000 <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
scans, i = [], 2
while data[i + 1] != 0xD9:
    j = i + 2 + ((data[i + 2] << 8) | data[i + 3])
    if data[i + 1] == 0xDA:
        while not (data[j] == 0xFF and data[j + 1] != 0 and not 0xD0 <= data[j + 1] <= 0xD7):
            j += 1
        scans.append((i, j))
    i = j
first = [s for s in scans if data[s[0] + 4] == 1 and data[s[0] + 5] == 1 and data[s[0] + 7] != 0]
small = min(first, key=lambda s: s[1] - s[0])
open(sys.argv[2], "wb").write(data[:i] + data[small[0]:small[1]] * (int(sys.argv[3]) - len(scans)) + data[i:])
PY
}

case_file() {
    local f="$WORK/in"
    mkdir -p "$f"
    case $1 in
        midi-normal) midi "$f/normal.mid" 0 && echo "music $f/normal.mid" ;;
        midi-dense-256k) midi "$f/dense256k.mid" 32768 && echo "music $f/dense256k.mid" ;;
        midi-dense-1m) midi "$f/dense1m.mid" 131072 && echo "music $f/dense1m.mid" ;;
        midi-dense-4m) midi "$f/dense4m.mid" 520000 && echo "music $f/dense4m.mid" ;;
        midi-dense-31m) midi "$f/dense31m.mid" 4063232 && echo "music $f/dense31m.mid" ;;
        jpeg-plain) jpeg "$f/plain.jpg" plain && echo "background $f/plain.jpg" ;;
        jpeg-scans) jpeg "$f/scans.jpg" scans && echo "background $f/scans.jpg" ;;
        mp3-sparse)
            # An ID3v2 tag of 10 bytes, then 8 GiB of zeros that take no room on the disk.
            printf 'ID3\x04\x00\x00\x00\x00\x00\x00' >"$f/sparse.mp3"
            truncate -s 8G "$f/sparse.mp3"
            echo "music $f/sparse.mp3" ;;
        png-huge|bmp-huge)
            # A header declaring 30000 x 30000 pixels.
            if [ "$1" = png-huge ]; then
                printf '\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00\x75\x30\x00\x00\x75\x30\x08\x02\x00\x00\x00\x00\x00\x00\x00' >"$f/huge.png"
                echo "background $f/huge.png"
            else
                printf 'BM\x00\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00\x30\x75\x00\x00\x30\x75\x00\x00\x01\x00\x18\x00' >"$f/huge.bmp"
                echo "background $f/huge.bmp"
            fi ;;
    esac
}

for c in $CASES; do
    read -r kind file < <(case_file "$c")
    # Standard error is counted, not kept (it has run to gigabytes); its start is shown.
    "$BUILD/freeze_realwindow" "$kind" "$file" \
        2> >(tee --output-error=warn-nopipe >(head -c 400 >"$WORK/stderr.head") | wc -c >"$WORK/stderr.bytes") |
        tr -d '\n'
    sleep 1
    echo " case=$c file_bytes=$(stat -c %s "$file") stderr_bytes=$(cat "$WORK/stderr.bytes")"
    sed 's/^/    stderr: /' "$WORK/stderr.head"
    rm -f "$file"
done
