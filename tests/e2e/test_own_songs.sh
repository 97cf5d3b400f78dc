#!/usr/bin/env bash
# A player's own song in the real window: a five-fret song folder in songs/ beside the
# game's data, offered by FREE MODE's song select, shown on the list, played with its
# stems heard, left with Escape, and the way back to the title.
source "$(dirname "$0")/lib.sh"
SONG=/usr/share/games/fretsonfire/data/songs/muldjord/chaos_god
[ -d "$SONG" ] || fail "no $SONG (scripts/install-deps installs fretsonfire-songs-muldjord)"
start_x
copy_game
mkdir -p "$WORK/game/songs/muldjord"
cp -r "$SONG" "$WORK/game/songs/muldjord/"
export XDG_DATA_HOME="$WORK/xdg" XDG_CACHE_HOME="$WORK/cache"
start_game

title_cursor_to 1
key v
# FREE MODE's select screen offers the songs folder with B, in yellow at its top left.
wait_colour select 5 5 ffff00 110 16 40 || fail "no B:YOUR SONGS on the FREE MODE song select"
key b
wait_colour list 8 8 00ffff 120 20 40 || fail "the list of own songs did not open"
# The pack's heading (green), the song's line (white) and the cursor's yellow frame.
[ "$(count_colour list 8 44 00ff00 200 16)" -gt 20 ] || fail "no pack heading on the list"
[ "$(count_colour list 16 60 ffffff 200 16)" -gt 20 ] || fail "no song line on the list"
[ "$(count_colour list 24 76 ffff00 296 16)" -gt 100 ] || fail "no cursor on the first chart"

before=$(stat -c %s "$WORK/audio.raw")
key v
# The playfield: its white SCORE at the top, and the song's stems heard.
wait_colour play 16 4 ffffff 60 16 20 || fail "the song did not start"
wait_loud_after "$before" 3000 || fail "the song's stems were not heard"
key Escape
wait_colour back 8 8 00ffff 120 20 40 || fail "Escape did not lead back to the list"
key z
wait_colour select-again 5 5 ffff00 110 16 40 || fail "Z did not lead back to the song select"
key z
title_cursor_to 4
last_key v
wait_exit "$GAME_PID" || fail "EXIT ended with status $?"
GAME_PID=""
grep -q "chaos" "$WORK/game.err" && fail "the game complained: $(cat "$WORK/game.err")"
echo "own songs e2e: ok"
