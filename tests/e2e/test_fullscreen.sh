#!/usr/bin/env bash
# Full screen on a 1920 x 1080 display: F11 and Alt+Enter switch, the 320 x 320 picture is
# scaled by 3 (the largest whole number that fits), centred on black, nearest-neighbour.
# First on a bare X server (no window manager, as a kiosk or a plain xinit), where the game
# fills the display itself, then under a window manager.
source "$(dirname "$0")/lib.sh"
start_x 1920x1080
copy_game

size() {
    eval "$(xdotool getwindowgeometry --shell "$WID")"
    echo "${WIDTH}x${HEIGHT}"
}
sized() { [ "$(size)" = "$1" ]; }
wait_size() { wait_for sized "$1"; }

# The whole display in full screen: black around the picture, the picture at 3 x in the
# middle, every 3 x 3 block one pixel of it (nearest-neighbour), and the green cursor
# between y $1 and $1 + $2 of the picture. Sets WHY when it is not so.
full_screen_shown() {
    import -window root "$WORK/full.png"
    for box in "480x1080+0+0" "480x1080+1440+0" "960x60+480+0" "960x60+480+1020"; do
        mean=$(convert "$WORK/full.png" -crop "$box" +repage -format "%[fx:mean]" info:)
        [ "$mean" = "0" ] || { WHY="not black at $box"; return 1; }
    done
    convert "$WORK/full.png" -crop 960x960+480+60 +repage "$WORK/picture.png"
    convert "$WORK/picture.png" -sample 320x320 -sample 960x960 "$WORK/blocks.png"
    differing=$(compare -metric AE "$WORK/picture.png" "$WORK/blocks.png" null: 2>&1 || true)
    [ "$differing" = "0" ] || { WHY="the picture is not scaled by whole pixels ($differing differ)"; return 1; }
    convert "$WORK/picture.png" -sample 320x320 "$WORK/scaled.png"
    [ "$(count_colour scaled 70 "$1" 00ff00 30 "$2")" -gt 20 ] || { WHY="no title cursor at y $1..$(($1 + $2)) in the picture"; return 1; }
}

check_full_screen() {
    wait_size 1920x1080 || fail "$1 did not fill the screen ($(size))"
    WHY=""
    wait_for full_screen_shown "${2:-110}" "${3:-30}" || fail "$1: $WHY"
}
check_window() {
    wait_size "${windowed_width}x${windowed_width}" || fail "$1 did not give back the window ($(size))"
    wait_colour window 70 "$2" 00ff00 30 "${3:-30}" 20 || fail "$1: no title cursor at y $2 in the window"
}

position() {
    eval "$(xdotool getwindowgeometry --shell "$WID")"
    echo "${X},${Y} ${WIDTH}x${HEIGHT}"
}

# Without a window manager: full screen fills the display, and every second press gives
# back the window exactly as it was, its place included.
start_game
wait_colour title 70 110 00ff00 30 30 20 || fail "no title screen (no window manager)"
windowed_width=$WIDTH
windowed=$(position)
for round in 1 2; do
    key F11
    check_full_screen "F11 without a window manager (round $round)"
    [ "$(position)" = "0,0 1920x1080" ] || fail "full screen without a window manager is at $(position)"
    key F11
    check_window "F11 without a window manager (round $round)" 110
    [ "$(position)" = "$windowed" ] || fail "the window came back at $(position), not $windowed"
done
kill "$GAME_PID"
wait "$GAME_PID" 2>/dev/null || true
GAME_PID=""

# Under a window manager, which takes the window to full screen and back.
start_wm
start_game
wait_colour title 70 110 00ff00 30 30 20 || fail "no title screen"
windowed_width=$WIDTH
key F11
check_full_screen F11
key alt+Return
check_window Alt+Enter 110
key alt+Return
check_full_screen Alt+Enter
# The game still answers its keys in full screen.
key c
# (Any entry below the first, in full screen and back in the window.)
check_full_screen "C in full screen" 140 120
key F11
check_window F11 140 120
echo "full screen e2e: ok"
