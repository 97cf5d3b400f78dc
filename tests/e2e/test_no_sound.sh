#!/usr/bin/env bash
# A machine whose sound device cannot be opened: the game says so once, in a sentence a
# player understands (which driver, that it plays on without sound, what to check), and
# then plays as ever. AUDIODEV names a card that no machine has, so this holds on a
# machine with a sound card too.
source "$(dirname "$0")/lib.sh"
start_x
copy_game
SDL_AUDIODRIVER=alsa AUDIODEV=hw:99 "$WORK/game/vellquillonde" 2>"$WORK/game.err" &
GAME_PID=$!
find_window
wait_colour title 70 110 00ff00 30 30 20 || fail "no title screen without sound"
said=$(grep -c '^No sound: the sound device could not be opened (audio driver alsa: ' "$WORK/game.err" || true)
[ "$said" -eq 1 ] || fail "the missing sound device was told $said times: $(cat "$WORK/game.err")"
grep -q 'The game plays on without sound' "$WORK/game.err" || fail "the message does not say the game plays on"
grep -q 'SDL_AUDIODRIVER' "$WORK/game.err" || fail "the message does not say what to check"
# The window says so too, under the menu, in orange: a player who started the game from
# the desktop's menu sees it.
[ "$(count_colour title 0 287 ff9933 320 33)" -gt 100 ] || fail "no sound is not shown under the menu"
# The game answers as ever: FREE MODE's song list.
title_cursor_to 1
key v
wait_colour list 35 22 00ffff 250 24 100 || fail "no song list without sound"
echo "no sound e2e: ok"
