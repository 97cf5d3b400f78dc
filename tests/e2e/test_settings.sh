#!/usr/bin/env bash
# The player's settings file and the command line, on the built game: lane keys of the
# player's own move the menus in the real window, a line the game cannot read is named on
# standard error and the rest applies, the file is never written, and the arguments
# other than --calibrate, --help and --version are refused.
source "$(dirname "$0")/lib.sh"
copy_game
GAME="$WORK/game/vellquillonde"

"$GAME" --help >"$WORK/help" || fail "--help ended with $?"
grep -q '^usage: vellquillonde \[--calibrate | --help | --version\]$' "$WORK/help" || fail "--help: $(cat "$WORK/help")"
grep -q -- '--calibrate' "$WORK/help" || fail "--help does not mention --calibrate"
[ "$("$GAME" --version)" = "Vell Quillonde 2nd Volume 1.00" ] || fail "--version: $("$GAME" --version)"
for arguments in "--bogus" "play" "--help --version" "--calibrate extra"; do
    status=0
    # shellcheck disable=SC2086
    DISPLAY= WAYLAND_DISPLAY= "$GAME" $arguments >"$WORK/out" 2>"$WORK/err" || status=$?
    [ "$status" -eq 2 ] || fail "'$arguments' ended with $status"
    [ "$(cat "$WORK/err")" = "usage: vellquillonde [--calibrate | --help | --version]" ] ||
        fail "'$arguments' said: $(cat "$WORK/err")"
    [ ! -s "$WORK/out" ] || fail "'$arguments' printed on standard output"
done

start_x
export XDG_CONFIG_HOME="$WORK/config"
SETTINGS="$XDG_CONFIG_HOME/vellquillonde/settings.txt"
mkdir -p "$(dirname "$SETTINGS")"
printf '# my keys\nlane3-key = L\nlane4-key = ;\nlane2 key = K\nlane1-key = L\n' >"$SETTINGS"
cp "$SETTINGS" "$WORK/settings.before"
start_game
wait_colour title 70 110 00ff00 30 30 20 || fail "no title screen"
# (SDL's disk audio driver says so on standard error too.)
[ "$(grep -v '^CRITICAL' "$WORK/game.err")" = "$SETTINGS:4: there is no setting called \"lane2 key\"
$SETTINGS:5: L is already the key for lane 3" ] || fail "standard error: $(cat "$WORK/game.err")"
# The window says so too, under the menu, in orange: a player who started the game from
# the desktop's menu sees it.
[ "$(count_colour title 0 287 ff9933 320 33)" -gt 100 ] || fail "the refused lines are not shown under the menu"

key c v
sleep 0.3
shoot still
[ "$(count_colour still 70 110 00ff00 30 30)" -gt 20 ] || fail "C and V, given away, still moved the menu"
title_cursor_to 2 x l
key semicolon
wait_colour ranking 110 10 ffff00 100 26 30 || fail "L and ; did not open RANKING"
key z
wait_colour back 70 110 00ff00 30 30 20 || fail "Z (lane 1, kept) did not go back to the title"
kill "$GAME_PID"
wait_exit "$GAME_PID" || true
GAME_PID=""
cmp -s "$SETTINGS" "$WORK/settings.before" || fail "the settings file was written"
[ "$(ls -A "$XDG_CONFIG_HOME/vellquillonde")" = "settings.txt" ] || fail "files made beside the settings"

# A settings file that is no file is named with why, and the game starts with the defaults:
# a FIFO without a writer does not hold the start.
for kind in folder fifo loop zero; do
    rm -rf "$SETTINGS"
    case $kind in
        folder) mkdir "$SETTINGS"; why="is a folder, not a file" ;;
        fifo) mkfifo "$SETTINGS"; why="is a named pipe (FIFO), not a file" ;;
        loop) ln -s "$SETTINGS" "$SETTINGS"; why="is a loop of symbolic links" ;;
        zero) ln -s /dev/zero "$SETTINGS"; why="is a device, not a file" ;;
    esac
    start_game
    wait_colour "title-$kind" 70 110 00ff00 30 30 20 || fail "no title screen with a settings file that is a $kind"
    grep -qxF "$SETTINGS: $why; the default settings apply" "$WORK/game.err" ||
        fail "a settings file that is a $kind: $(cat "$WORK/game.err")"
    key c
    wait_colour "moved-$kind" 70 140 00ff00 30 30 20 || fail "C (the default key) did not move the menu ($kind)"
    kill "$GAME_PID"
    wait_exit "$GAME_PID" || true
    GAME_PID=""
done
echo "settings e2e: ok"
