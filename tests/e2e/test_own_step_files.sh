#!/usr/bin/env bash
# A step file's song and a beatmap's song in the real window: both listed with their
# charts' own names, each played with its one audio file heard, left with Escape.
source "$(dirname "$0")/lib.sh"
SONG=/usr/share/games/fretsonfire/data/songs/muldjord/chaos_god
[ -d "$SONG" ] || fail "no $SONG (scripts/install-deps installs fretsonfire-songs-muldjord)"
start_x
copy_game
steps="$WORK/game/songs/Steps/Stepping" maps="$WORK/game/songs/Maps/Mapped"
mkdir -p "$steps" "$maps"
cp "$SONG/song.ogg" "$steps/Stepping.ogg"
cp "$SONG/guitar.ogg" "$maps/audio.ogg"
{
    printf '#TITLE:Stepping;\n#ARTIST:Tester;\n#MUSIC:stepping.ogg;\n#OFFSET:0;\n#BPMS:0=120,8=140;\n#STOPS:16=0.5;\n'
    printf '#NOTES:\n  pump-single:\n  :\n  Hard:\n  9:\n  :\n'
    for m in $(seq 0 30); do
        printf '10000\n00100\n00001\n01000\n,\n'
    done
    printf '00010\n;\n'
} >"$steps/stepping.sm"
{
    printf 'osu file format v14\n\n[General]\nAudioFilename: audio.ogg\nMode: 3\n\n[Metadata]\nTitle:Mapped\n'
    printf 'Artist:Tester\nVersion:5K Easy\n\n[Difficulty]\nCircleSize:5\n\n[TimingPoints]\n-20,500,4,2,0,70,1,0\n\n'
    printf '[HitObjects]\n'
    for n in $(seq 1 100); do printf '%d,192,%d,1,0,0:0:0:0:\n' $(((n % 5) * 102 + 51)) $((n * 500 - 20)); done
} >"$maps/mapped [5K Easy].osu"
export XDG_DATA_HOME="$WORK/xdg" XDG_CACHE_HOME="$WORK/cache"
start_game

title_cursor_to 1
key v
wait_colour select 5 5 ffff00 110 16 40 || fail "no B:YOUR SONGS on the FREE MODE song select"
key b
wait_colour list 8 8 00ffff 120 20 40 || fail "the list of own songs did not open"
[ -n "${VQ_E2E_SHOTS:-}" ] && cp "$WORK/list.png" "$VQ_E2E_SHOTS/own-step-files-list.png"
# Two packs, two songs, a chart each: the cursor on the first chart (the beatmap).
[ "$(count_colour list 8 44 00ff00 200 16)" -gt 20 ] || fail "no pack heading on the list"
[ "$(count_colour list 24 76 ffff00 296 16)" -gt 100 ] || fail "no cursor on the first chart"
[ "$(count_colour list 8 92 00ff00 200 16)" -gt 20 ] || fail "no second pack heading"

for chart in beatmap "step file"; do
    before=$(stat -c %s "$WORK/audio.raw")
    key v
    wait_colour play 16 4 ffffff 60 16 20 || fail "the $chart did not start"
    wait_loud_after "$before" 3000 || fail "the $chart's audio was not heard"
    key Escape
    wait_colour back 8 8 00ffff 120 20 40 || fail "Escape did not lead back to the list"
    key c
done
key z
wait_colour select-again 5 5 ffff00 110 16 40 || fail "Z did not lead back to the song select"
key z
title_cursor_to 4
last_key v
wait_exit "$GAME_PID" || fail "EXIT ended with status $?"
GAME_PID=""
[ -s "$WORK/game.err" ] && grep -qi "stepping\|mapped" "$WORK/game.err" && fail "the game complained: $(cat "$WORK/game.err")"
echo "own step files e2e: ok"
