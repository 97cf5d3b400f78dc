#!/usr/bin/env bash
# Every file one real session writes: the built game under strace, from the title screen
# through a song in FREE MODE to EXIT. Each successful call that creates, opens for
# writing, renames, links, removes or changes a file or folder is listed; the test fails
# when one of them lies outside the game's folder (whose data/ folder holds the records).
source "$(dirname "$0")/lib.sh"
start_x
copy_game
# A scratch home and working folder, so that a write into either shows up as outside.
mkdir -p "$WORK/home" "$WORK/cwd"
export HOME=$WORK/home
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME

strace -f -o /dev/null true || fail "strace cannot trace a process here"
# fontconfig keeps a cache per user when the system one is out of date; let it write that
# now, so that what the trace lists is the game's own writing and not a library's cache.
fc-list >/dev/null 2>&1 || true
GAME_DIR=$(cd "$WORK/game" && pwd -P)
TRACE=$WORK/trace/call
mkdir -p "$WORK/trace"
(
    cd "$WORK/cwd"
    exec strace -ff -qq -z -y -o "$TRACE" \
        -e trace=open,openat,openat2,creat,rename,renameat,renameat2,link,linkat,symlink,symlinkat,unlink,unlinkat,mkdir,mkdirat,rmdir,truncate,ftruncate,chmod,fchmodat,mknod,mknodat \
        env SDL_AUDIODRIVER=dummy "$WORK/game/vellquillonde"
) 2>"$WORK/game.err" &
GAME_PID=$!
find_window
sleep 0.2

wait_colour title 70 110 00ff00 30 30 20 || fail "no title screen"
title_cursor_to 1
key v
wait_colour list 35 22 00ffff 250 24 100 || fail "no song list"
key v
# The banner, "Are You Ready?", then the song: its five green lane rings.
wait_colour play 10 60 00ff00 300 40 200 || fail "the song did not start"
key Escape
wait_colour list-again 35 22 00ffff 250 24 100 || fail "Escape did not leave the song"
key z
wait_colour back 70 110 00ff00 30 30 20 || fail "Z did not leave the song list"
title_cursor_to 4
last_key v
wait_exit "$GAME_PID" || fail "EXIT ended with status $?"
GAME_PID=""
[ -s "$WORK/game/data/savedata.dat" ] || fail "no save file after EXIT"

# One line per call that writes: the call and the absolute paths it names (strace wrote one
# file per thread, so no call is split across lines). strace -y shows
# a descriptor's file in <...>; a relative path with AT_FDCWD is taken from the working
# folder the game was started in.
written() {
    awk -v cwd="$(cd "$WORK/cwd" && pwd -P)" '
        function absolute(dirfd, path) {
            if (path ~ /^\//) return path
            if (dirfd ~ /</) { sub(/^[^<]*</, "", dirfd); sub(/>$/, "", dirfd); return dirfd "/" path }
            return cwd "/" path
        }
        {
            line = $0
            if (line ~ /^(---|\+\+\+) /) next  # signals and exits
            sub(/^[0-9]+ +/, "", line)
            call = line; sub(/\(.*/, "", call)
            args = line; sub(/^[a-z0-9_]+\(/, "", args)
            if (call ~ /^open/ && args !~ /O_WRONLY|O_RDWR|O_CREAT|O_TRUNC/) next
            if (call == "ftruncate") { fd = args; sub(/^[0-9]+</, "", fd); sub(/>.*/, "", fd); print call, fd; next }
            # The quoted paths, each with the descriptor written just before it, if any.
            out = call; rest = args; dirfd = "AT_FDCWD"
            while (match(rest, /"([^"\\]|\\.)*"/)) {
                before = substr(rest, 1, RSTART - 1)
                if (match(before, /[0-9]+<[^>]*>, *$/)) dirfd = substr(before, RSTART, RLENGTH - 1)
                else if (before ~ /AT_FDCWD, *$/) dirfd = "AT_FDCWD"
                match(rest, /"([^"\\]|\\.)*"/)
                out = out " " absolute(dirfd, substr(rest, RSTART + 1, RLENGTH - 2))
                rest = substr(rest, RSTART + RLENGTH)
            }
            # Devices (a library opening /dev/null read-write) are not files; /dev/shm is.
            if (out ~ / \/dev\// && out !~ / \/dev\/shm\//) next
            print out
        }' "$TRACE".* | sort -u
}
written >"$WORK/written.txt"
echo "files written by one session (game folder: $GAME_DIR):"
sed 's/^/  /' "$WORK/written.txt"
[ -s "$WORK/written.txt" ] || fail "strace saw no write at all (not even the save file)"
outside=$(awk -v game="$GAME_DIR/" '{for (i = 2; i <= NF; i++) if (index($i, game) != 1 && $i != game) {print; next}}' \
    "$WORK/written.txt")
[ -z "$outside" ] || fail "written outside the game's folder:"$'\n'"$outside"
grep -q "^rename.* $GAME_DIR/data/savedata.dat$" "$WORK/written.txt" || fail "the save file was not put in place by a rename"
echo "written files e2e: ok"
