#!/usr/bin/env bash
# The player's settings file and the command line, on the built game: lane keys of the
# player's own move the menus in the real window, a line the game cannot read is named on
# standard error and the rest applies, the file is never written, --songs lists the
# player's own songs (those beside data/ too) and the folders that cannot be played, and
# the arguments other than --calibrate, --songs, --help and --version are refused.
source "$(dirname "$0")/lib.sh"
copy_game
GAME="$WORK/game/vellquillonde"

"$GAME" --help >"$WORK/help" || fail "--help ended with $?"
grep -q '^usage: vellquillonde \[--calibrate | --songs | --help | --version\]$' "$WORK/help" || fail "--help: $(cat "$WORK/help")"
grep -q -- '--calibrate' "$WORK/help" || fail "--help does not mention --calibrate"
grep -q -- '--songs' "$WORK/help" || fail "--help does not mention --songs"
[ "$("$GAME" --version)" = "Vell Quillonde 2nd Volume 1.00" ] || fail "--version: $("$GAME" --version)"
for arguments in "--bogus" "play" "--help --version" "--calibrate extra" "--songs extra"; do
    status=0
    # shellcheck disable=SC2086
    DISPLAY= WAYLAND_DISPLAY= "$GAME" $arguments >"$WORK/out" 2>"$WORK/err" || status=$?
    [ "$status" -eq 2 ] || fail "'$arguments' ended with $status"
    [ "$(cat "$WORK/err")" = "usage: vellquillonde [--calibrate | --songs | --help | --version]" ] ||
        fail "'$arguments' said: $(cat "$WORK/err")"
    [ ! -s "$WORK/out" ] || fail "'$arguments' printed on standard output"
done

# --songs, without a display: the player's songs folder and songs/ beside data/ (this copy
# is played from its own folder), a song that cannot be played, and the cache made on the way.
MULDJORD=/usr/share/games/fretsonfire/data/songs/muldjord
[ -d "$MULDJORD" ] || fail "the test songs are missing: scripts/install-deps installs fretsonfire-songs-muldjord"
mkdir -p "$WORK/xdg-data/vellquillonde/songs/metal" "$WORK/game/songs/broken"
cp -r "$MULDJORD/chaos_god" "$MULDJORD/armygeddon" "$WORK/xdg-data/vellquillonde/songs/metal/"
cp -r "$MULDJORD/mutilated_mime" "$WORK/game/songs/"
printf '[song]\nname = Broken\n' >"$WORK/game/songs/broken/song.ini"
status=0
DISPLAY= WAYLAND_DISPLAY= XDG_DATA_HOME="$WORK/xdg-data" XDG_CACHE_HOME="$WORK/xdg-cache" \
    "$GAME" --songs >"$WORK/songs" 2>"$WORK/songs.err" || status=$?
[ "$status" -eq 0 ] || fail "--songs ended with $status: $(cat "$WORK/songs.err")"
grep -qx 'metal: Armygeddon (Muldjord - www.muldjord.com): Easy ♪[1-7], Medium ♪[1-7], Hard ♪[1-7], Expert ♪[1-7]' \
    "$WORK/songs" || fail "--songs: $(cat "$WORK/songs")"
grep -q '^metal: Chaos God ' "$WORK/songs" || fail "--songs: $(cat "$WORK/songs")"
grep -q '^(no pack): Mutilated Mime ' "$WORK/songs" || fail "--songs misses the songs beside data/: $(cat "$WORK/songs")"
grep -qx "  $WORK/game/songs/broken: it has a song.ini but neither notes.mid nor notes.chart." "$WORK/songs" ||
    fail "--songs: $(cat "$WORK/songs")"
grep -q '^3 songs to play, 1 that cannot be played.$' "$WORK/songs" || fail "--songs: $(cat "$WORK/songs")"
[ -s "$WORK/xdg-cache/vellquillonde/songs.cache" ] || fail "--songs left no cache"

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
