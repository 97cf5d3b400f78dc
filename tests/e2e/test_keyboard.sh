#!/usr/bin/env bash
# The player's own keyboard: on a German layout the key labelled Z (where Y is on a US
# keyboard) goes back from RANKING, and the key labelled Y does not.
source "$(dirname "$0")/lib.sh"
start_x
setxkbmap de
setxkbmap -query | grep -q '^layout: *de$' || fail "the German layout could not be set"
copy_game
start_game
wait_colour title 70 110 00ff00 30 30 20 || fail "no title screen"

title_cursor_to 2
key v
wait_colour ranking 110 10 ffff00 100 26 30 || fail "no RANKING screen"
key y
sleep 0.5
shoot still
[ "$(count_colour still 110 10 ffff00 100 26)" -gt 30 ] || fail "Y (the US keyboard's Z key) left RANKING"
key z
wait_colour back 70 110 00ff00 30 30 20 || fail "Z did not go back to the title"
echo "keyboard e2e: ok"
