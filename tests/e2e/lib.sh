# Shared pieces of the real-window tests: a private X server, a private copy of the
# game folder, and reading pixels of the game's window in its own 320 x 320 coordinates.
set -euo pipefail

GAME_SRC=${1:?game folder}
CLOSE_WINDOW=${2:-}
WORK=$(mktemp -d /tmp/vq-e2e-XXXXXX)
XVFB_PID=""
WM_PID=""
GAME_PID=""
# How long a test waits for something that should come: the screen it expects, the sound,
# the end of the game. A machine at load 10 needs seconds for what takes milliseconds on a
# quiet one; what a test waits for either comes or is a fault, so the wait can be long.
WAIT_LIMIT=30

cleanup() {
    # The game ends on its own terms (writing its save file) before its folder goes.
    if [ -n "$GAME_PID" ] && kill "$GAME_PID" 2>/dev/null; then
        for _ in $(seq 50); do
            kill -0 "$GAME_PID" 2>/dev/null || break
            sleep 0.1
        done
        kill -9 "$GAME_PID" 2>/dev/null || true
        wait "$GAME_PID" 2>/dev/null || true
    fi
    [ -n "$WM_PID" ] && kill "$WM_PID" 2>/dev/null || true
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
    [ -n "${KEEP_WORK:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# A private X server, 1024 x 768 unless a size is given: a plain one, with only the
# server's built-in fonts whatever font packages the machine has (so the system's message
# boxes cannot be drawn, as on a minimal desktop), or with the machine's fonts when the
# second argument is "fonts". It keeps its settings (such as a keyboard layout) when its
# last client leaves.
start_x() {
    local fonts=(-fp built-ins)
    [ "${2:-}" = fonts ] && fonts=()
    # Emptied first: a second server of the same test must not be taken for ready by the
    # first one's number still in the file.
    : >"$WORK/display"
    exec 3<> "$WORK/display"
    Xvfb -displayfd 3 -noreset "${fonts[@]}" -screen 0 "${1:-1024x768}x24" -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    # A server that loads the system's fonts can take many seconds to start on a busy machine.
    for _ in $(seq 300); do
        [ -s "$WORK/display" ] && break
        sleep 0.1
    done
    [ -s "$WORK/display" ] || fail "the X server did not start within 30 s"
    export DISPLAY=":$(head -1 "$WORK/display")"
}

# A small window manager, for what only a window manager does (full screen). The server's
# built-in font is the only one it can count on.
start_wm() {
    evilwm -fn fixed >/dev/null 2>&1 &
    WM_PID=$!
    sleep 0.5
    kill -0 "$WM_PID" 2>/dev/null || fail "the window manager did not start"
}

# A copy of the playable folder, so the test never touches the repository's save file.
copy_game() {
    mkdir -p "$WORK/game"
    cp "$GAME_SRC/vellquillonde" "$WORK/game/"
    cp -r "$GAME_SRC/data" "$GAME_SRC/wav" "$WORK/game/"
    rm -f "$WORK/game/data/savedata.dat"
}

# Waits for the game's window (a busy machine may take long to show it) and puts it in WID.
find_window() {
    WID=$(timeout "$WAIT_LIMIT" xdotool search --sync --name "Vell Quillonde" | head -1) || fail "no window appeared"
}

# Starts the private copy of the game, or the executable given.
start_game() {
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/audio.raw" "${1:-$WORK/game/vellquillonde}" 2>"$WORK/game.err" &
    GAME_PID=$!
    find_window
    sleep 0.2
}

# Window position and scale.
geometry() {
    eval "$(xdotool getwindowgeometry --shell "$WID")"
    SCALE=$((WIDTH / 320))
    [ "$SCALE" -ge 1 ] || fail "window narrower than 320 pixels"
    [ "$WIDTH" -eq $((320 * SCALE)) ] && [ "$HEIGHT" -eq $((320 * SCALE)) ] || fail "window is ${WIDTH}x${HEIGHT}"
}

# Saves the window's picture, reduced to 320 x 320, as $WORK/$1.png.
shoot() {
    geometry
    import -window root "$WORK/screen.png"
    convert "$WORK/screen.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -sample 320x320 "$WORK/$1.png"
}

# The colour of pixel (x, y) of a screenshot, as rrggbb.
pixel() {
    convert "$WORK/$1.png" -format "%[hex:p{$2,$3}]" info: | cut -c1-6 | tr 'A-F' 'a-f'
}

# How many pixels of colour $4 lie in the w x h box at (x, y) of a screenshot.
count_colour() {
    local shot=$1 x=$2 y=$3 colour=$4 w=$5 h=$6
    convert "$WORK/$shot.png" -crop "${w}x${h}+${x}+${y}" +repage -fill black +opaque "#$colour" \
        -fill white -opaque "#$colour" -format "%[fx:round(mean*w*h)]" info:
}

# Taps each key given, one at a time: pressed and released at once, then 250 ms before the
# next. The menus move once per 100 ms pass while a key is held and take a key pressed
# since the last pass as one press, so a tap with no hold is one move however late a busy
# machine delivers it, and the gap keeps two taps from landing in one pass.
key() {
    local k
    for k in "$@"; do
        xdotool key --window "$WID" --delay 0 "$k"
        sleep 0.25
    done
    sleep 0.1
}

# The title menu's cursor row, 0 (NORMAL MODE) to 4 (EXIT), from a screenshot; empty when
# no cursor is shown.
title_row() {
    shoot title-row
    local i
    for i in 0 1 2 3 4; do
        if [ "$(count_colour title-row 70 $((110 + 30 * i)) 00ff00 30 30)" -gt 20 ]; then
            echo "$i"
            return
        fi
    done
}

# Moves the title menu's cursor to entry $1 (0 NORMAL MODE .. 4 EXIT) with the keys $2 and
# $3 (previous and next; X and C unless given), one tap at a time, each seen on the screen
# before the next: on a busy machine a tap can still land twice or late, and the cursor is
# brought back. Leaves the deciding to the caller.
title_cursor_to() {
    local want=$1 previous=${2:-x} next=${3:-c} row moved end=$((SECONDS + WAIT_LIMIT))
    wait_colour title-row 70 110 00ff00 30 150 20 || fail "no title menu"
    row=$(title_row)
    while [ "$row" != "$want" ]; do
        [ "$SECONDS" -lt "$end" ] || fail "the title cursor did not reach entry $want (it is at ${row:-none})"
        if [ -n "$row" ] && [ "$row" -gt "$want" ]; then key "$previous"; else key "$next"; fi
        moved=$((SECONDS + 5))
        while [ "$(title_row)" = "$row" ] && [ "$SECONDS" -lt "$moved" ]; do sleep 0.1; done
        row=$(title_row)
    done
}

# A key that ends the game: the window may be gone before the key's release is sent.
last_key() {
    xdotool key --window "$WID" "$@" 2>/dev/null || true
}

wait_exit() {
    local pid=$1 end=$((SECONDS + WAIT_LIMIT))
    while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$end" ]; do
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "the game did not end within $WAIT_LIMIT s"
    wait "$pid"
}

# Runs the command given until it succeeds, for at most WAIT_LIMIT seconds.
wait_for() {
    local end=$((SECONDS + WAIT_LIMIT))
    until "$@"; do
        [ "$SECONDS" -lt "$end" ] || return 1
        sleep 0.2
    done
}

# The largest absolute 16-bit sample the disk audio driver wrote after byte offset $1.
loudest_sample_after() {
    tail -c +"$(($1 + 1))" "$WORK/audio.raw" > "$WORK/audio.tail"
    od -An -v -td2 "$WORK/audio.tail" | awk '{for (i = 1; i <= NF; i++) {v = $i < 0 ? -$i : $i; if (v > m) m = v}} END {print m + 0}'
}

# Takes screenshot $1 until more than $7 pixels of colour $4 lie in the w x h box at (x, y):
# the machine may be slow, the screen only has to get there.
colour_shown() {
    shoot "$1"
    [ "$(count_colour "$1" "$2" "$3" "$4" "$5" "$6")" -gt "$7" ]
}
wait_colour() {
    wait_for colour_shown "$@"
}

# Waits for a sample louder than $2 after byte offset $1 of the audio output.
loud_after() {
    [ "$(loudest_sample_after "$1")" -gt "$2" ]
}
wait_loud_after() {
    wait_for loud_after "$@"
}
