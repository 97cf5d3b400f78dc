#!/usr/bin/env bash
# The game as a player installs it: the Debian package built from this build, checked by
# lintian, unpacked into a scratch root (a tree moved away from /usr), made read-only, and
# played from there in a real window with a scratch HOME. The records must land in the
# scratch XDG_DATA_HOME, the tree must not change, and a second start must read them back.
source "$(dirname "$0")/lib.sh"
BUILD=${3:?build folder}
trap 'chmod -R u+w "$WORK" 2>/dev/null; cleanup' EXIT

# The package, made into a scratch folder so the build folder's own package is left alone.
cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$WORK/package" >"$WORK/cpack.log" 2>&1 ||
    { cat "$WORK/cpack.log"; fail "cpack failed"; }
DEB=$(ls "$WORK"/package/vellquillonde_*.deb)
lintian "$DEB" >"$WORK/lintian.log" 2>&1 || { cat "$WORK/lintian.log"; fail "lintian raised an error"; }
depends=$(dpkg-deb -f "$DEB" Depends)
for p in libsdl2-2.0-0 libsdl2-image-2.0-0 libsdl2-ttf-2.0-0 libsdl2-mixer-2.0-0 libfluidsynth3 libmpg123-0 \
    libvorbisfile3 libopusfile0 fonts-migmix timgm6mb-soundfont; do
    [[ ", $depends," == *", $p"[\ ,]* ]] || fail "the package does not depend on $p: $depends"
done

ROOT=$WORK/root
dpkg-deb -x "$DEB" "$ROOT"
GAME=$ROOT/usr/games/vellquillonde
[ -x "$GAME" ] && [ -x "$ROOT/usr/games/vqchart" ] || fail "the executables are not in usr/games"
desktop-file-validate "$ROOT"/usr/share/applications/*.desktop || fail "the desktop entry is not valid"
grep -qx 'Categories=Game;Music;' "$ROOT"/usr/share/applications/*.desktop || fail "desktop entry categories"
appstreamcli validate --no-net "$ROOT"/usr/share/metainfo/*.metainfo.xml >"$WORK/appstream.log" 2>&1 ||
    { cat "$WORK/appstream.log"; fail "appstreamcli refused the metainfo file"; }
for n in 32 64 128 256; do
    [ "$(identify -format '%wx%h' "$ROOT/usr/share/icons/hicolor/${n}x${n}/apps/vellquillonde.png")" = "${n}x${n}" ] ||
        fail "no ${n}x${n} icon"
done

# Read-only, and a fingerprint of every file and folder to compare with afterwards.
chmod -R a-w "$ROOT"
fingerprint() { (cd "$ROOT" && find . -printf '%p %M %s %T@\n' | sort && find . -type f -exec md5sum {} + | sort); }
fingerprint >"$WORK/tree.before"

mkdir -p "$WORK/home"
export HOME=$WORK/home XDG_DATA_HOME=$WORK/home/xdg-data
RECORDS=$XDG_DATA_HOME/vellquillonde/savedata.dat
start_x

# Start $1 up to its title screen, whose band is drawn from the installed share folder.
title_screen() {
    start_game "$GAME"
    wait_colour "title$1" 70 110 00ff00 30 30 20 || fail "no title screen (start $1)"
    band=$(convert "$WORK/title$1.png" -crop 320x80+0+16 +repage -format "%[fx:mean]" info:)
    awk "BEGIN{exit !($band > 0.02)}" || fail "the title picture was not found (start $1)"
}
# From the title screen (cursor on NORMAL MODE) to EXIT, which writes the records.
exit_from_title() {
    title_cursor_to 4
    last_key v
    wait_exit "$GAME_PID" || fail "EXIT ended with status $?"
    GAME_PID=""
}

# First start: a song in FREE MODE, whose effects, chart, banner and music all come from the
# read-only tree; Escape leaves the song, Z the list, then EXIT.
title_screen 1
before=$(stat -c %s "$WORK/audio.raw")
title_cursor_to 1
wait_loud_after "$before" 1000 || fail "no cursor sound: the effects were not found"
key v
wait_colour list 35 22 00ffff 250 24 100 || fail "no song list"
key v
sleep 2.5 # the banner and "Are You Ready?"
before=$(stat -c %s "$WORK/audio.raw")
wait_loud_after "$before" 1000 || fail "no music: the song did not start"
key Escape
wait_colour list-again 35 22 00ffff 250 24 100 || fail "Escape did not leave the song"
key z
wait_colour back 70 110 00ff00 30 30 20 || fail "Z did not leave the song list"
exit_from_title
[ -s "$RECORDS" ] || fail "no records under XDG_DATA_HOME after EXIT"
[ "$(tr -d '\r' <"$RECORDS" | wc -l)" -eq 45 ] || fail "the records file has not 45 lines"
[ ! -e "$HOME/.local" ] || fail "something was written to ~/.local although XDG_DATA_HOME is set"

# The first hall-of-fame line holds the default "  30000VELMAN"; its key follows from the
# first character (a blank). Rename the holder to QQQ and see the second start keep it.
line1=$(head -1 "$RECORDS" | tr -d '\r')
line_key=$((0x${line1:0:2} ^ 32))
codec() { # text -> hex with the key, or hex -> text with "-d"
    local out="" i c
    if [ "$1" = -d ]; then
        for ((i = 0; i < ${#2}; i += 2)); do printf -v c '%02x' $((0x${2:i:2} ^ line_key)); out+=$(printf "\\x$c"); done
    else
        for ((i = 0; i < ${#1}; i++)); do printf -v c '%d' "'${1:i:1}"; printf -v c '%02X' $((c ^ line_key)); out+=$c; done
    fi
    printf '%s' "$out"
}
[ "$(codec -d "$line1")" = "  30000VELMAN" ] || fail "unexpected first hall-of-fame line: $(codec -d "$line1")"
{ printf '%s\r\n' "$(codec "  30000QQQMAN")"; tail -n +2 "$RECORDS"; } >"$WORK/records.new"
mv "$WORK/records.new" "$RECORDS"

title_screen 2
exit_from_title
[ "$(codec -d "$(head -1 "$RECORDS" | tr -d '\r')")" = "  30000QQQMAN" ] ||
    fail "the second start did not read the records back"

fingerprint >"$WORK/tree.after"
diff "$WORK/tree.before" "$WORK/tree.after" || fail "the installed tree changed"
echo "installed e2e: ok"
