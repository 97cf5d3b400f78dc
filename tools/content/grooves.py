"""The drums of the tunes: General MIDI percussion keys, the two-bar grooves of every
style at each intensity, and the fill that ends a section."""

# General MIDI percussion keys.
KICK, STICK, SNARE, CLAP, CHAT, PHAT, OHAT, CRASH, RIDE = 36, 37, 38, 39, 42, 44, 46, 49, 51
TOM_LO, TOM_MID, TOM_HI, TAMB, COWBELL, SPLASH = 45, 47, 50, 54, 56, 55
CONGA_MUTE, CONGA_HI, CONGA_LO, TIMBALE_HI, TIMBALE_LO, MARACAS, CLAVES, BASS_DRUM = 62, 63, 64, 65, 66, 70, 75, 35
E_SNARE = 40

# Drum grooves per style and intensity ("light", "main", "big", "break"): two bars per
# key, one character per step: X accent, x normal, o soft, anything else silent.
DRUMS = {
    "pop": {
        "light": {KICK: "x.......x.........x.....x.......", STICK: "....x.......x.......x.......x..."},
        "main": {KICK: "x.....x.x.......x.....x...x.....", SNARE: "....x.......x.......x.......x...",
                 CHAT: "x.o.x.o.x.o.x.o.x.o.x.o.x.o.x.oo"},
        "big": {KICK: "X.....x.x.x.....X.....x.x.......", SNARE: "....X.......X.......X.......X..o",
                CHAT: "xoxoxoxoxoxoxoxoxoxoxoxoxoxoxoxo", TAMB: "....x.......x.......x.......x..."},
        "break": {KICK: "X.........x.....X...............", SNARE: "....X.......X..........x.x.xX..."},
    },
    "waltz": {
        "light": {KICK: "x...........x...........", PHAT: "....o...o.......o...o..."},
        "main": {KICK: "X...........x...........", STICK: "....x...x.......x...x...",
                 PHAT: "....o...o.......o...o.o."},
        "big": {KICK: "X.......o...X...........", SNARE: "....x...x.......x...x...",
                RIDE: "x.o.x.o.x.o.x.o.x.o.x.oo"},
        "break": {KICK: "X...........X...........", STICK: "....x...x.......x...xxx."},
    },
    "euro": {
        "light": {KICK: "X...X...X...X...X...X...X...X...", OHAT: "..o...o...o...o...o...o...o...o."},
        "main": {KICK: "X...X...X...X...X...X...X...X...", CLAP: "....x.......x.......x.......x...",
                 OHAT: "..x...x...x...x...x...x...x...x."},
        "big": {KICK: "X...X...X...X...X...X...X...X...", CLAP: "....X.......X.......X.......X.x.",
                SNARE: "....x.......x.......x.......x...", OHAT: "..x...x...x...x...x...x...x...x.",
                CHAT: "o.o.o.o.o.o.o.o.o.o.o.o.o.o.o.o."},
        "break": {KICK: "X...............X.......X.......", CLAP: "........x...............x.x.x.xx"},
    },
    "latin": {
        "light": {CLAVES: "x..x..x...x.x.....x.x...x..x..x.", MARACAS: "o.oooooo.ooooooo" * 2},
        "main": {KICK: "x..x....x..x....x..x....x..x....", CLAVES: "x..x..x...x.x.....x.x...x..x..x.",
                 CONGA_MUTE: "..o...o...o...o...o...o...o.o.o.", CONGA_HI: "...x.......x.x.....x.......x.x..",
                 MARACAS: "oooooooooooooooo" * 2},
        "big": {KICK: "X..x....X..x....X..x....X..x....", CLAVES: "x..x..x...x.x.....x.x...x..x..x.",
                CONGA_HI: "...x..x....x.x.....x..x....x.x..", CONGA_LO: "......x.......xx......x.......xx",
                TIMBALE_HI: "....x.......x.......x.......x...", COWBELL: "x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.",
                MARACAS: "oooooooooooooooo" * 2},
        "break": {TIMBALE_HI: "x..x..x...x.x.....x.x...x..xxxx.", TIMBALE_LO: "......x.......x.......x.x.....xx",
                  CONGA_HI: "...x.......x.x.....x.......x.x.."},
    },
    "rock": {
        "light": {KICK: "x.......x.......x.......x.....x.", RIDE: "x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.x."},
        "main": {KICK: "X.....x.X.......X.....x.x.x.....", SNARE: "....X.......X.......X.......X...",
                 CHAT: "x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.x."},
        "big": {KICK: "X.x...x.X.x.....X.x...x.X.x.x...", SNARE: "....X.......X.......X.......X..x",
                OHAT: "x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.x."},
        "break": {KICK: "X.x.....X.x.....X.x.....X.x.x.x.", SNARE: "....X.......X.......X..x.xX.XxXx",
                  TOM_HI: "........................x......."},
    },
    "dnb": {
        "light": {KICK: "x.........x.....x...............", CHAT: "x.o.x.o.x.o.x.o.x.o.x.o.x.oox.o.",
                  RIDE: "....x.......x.......x.......x..."},
        "main": {KICK: "X.........x.....X.........x..x..", SNARE: "....X.......X.......X.......X...",
                 CHAT: "x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.x."},
        "big": {KICK: "X.........X..x..X.x.......x.....", SNARE: "....X..o.o..X.......X..o....X.o.",
                CHAT: "xoxoxoxoxoxoxoxoxoxoxoxoxoxoxoxo", RIDE: "x...x...x...x...x...x...x...x..."},
        "break": {KICK: "X...............X.........X.....", SNARE: "....X.......X.......X.....X.X.X."},
    },
    "chip": {
        "light": {KICK: "x.......x.......x.......x...x...", CHAT: "..x...x...x...x...x...x...x...x."},
        "main": {KICK: "X.......X.x.....X.......X.x...x.", E_SNARE: "....X.......X.......X.......X...",
                 CHAT: "x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.x."},
        "big": {KICK: "X.x.....X.x.....X.x.....X.x.x...", E_SNARE: "....X.......X.......X.......X.o.",
                CHAT: "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
        "break": {KICK: "X.......X.......X.......X.......", E_SNARE: "....x.......x.......x.x.x.xxxxxx"},
    },
    "orchestra": {
        "light": {BASS_DRUM: "x...............x..............."},
        "main": {BASS_DRUM: "X.......x.......X.......x.....x.", SNARE: "x.o.x.o.x.o.x.x.x.o.x.o.x.xx..x."},
        "big": {BASS_DRUM: "X.......X.......X.......X...x...", SNARE: "X.x.x.o.X.x.x.xxX.x.x.o.X.xxx.xx",
                CRASH: "................x..............."},
        "break": {BASS_DRUM: "X.......X.......X.......X.x.x.x.", SNARE: "x.o.x.o.x.o.x.o.x.oox.oox.ooxxxx"},
    },
}
# The second half of the last bar of a section, over whatever the groove plays there.
FILL = {16: {SNARE: "........x.x.xxxx", TOM_MID: "........o...o...", KICK: "X..............."},
        12: {SNARE: "......x.x.xx", KICK: "X..........."}}
