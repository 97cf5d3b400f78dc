// The texts the product ships with. Written by tools/content/build.py from
// tools/content/songs.py; edit them there and run scripts/make-content.
#include "records/ProductTexts.h"

// Indexed by Twin. Each description is laid out as two 13-character lines, padded or joined so
// that no word straddles them: "Purple petals" and "on warm wind.".
const std::array<SongTexts, 8> NormalSongTexts = {{
    {"Mana Avenue", "POP", "K.Marrowind", "Sunny street,morning walk."},
    {"Old Iron Waltz", "WALTZ", "Lyse Ondarra", "Rusty gears  dance in 3/4."},
    {"Clocktower Chase", "EUROBEAT", "K.Marrowind", "Up the tower,race the bell"},
    {"Wisteria Samba", "LATIN", "Lyse Ondarra", "Purple petalson warm wind."},
    {"Midnight Highway Gear", "ROCK", "K.Marrowind", "Engines roar,lights blur."},
    {"Azure in Air", "DRUM'N'BASS", "Lyse Ondarra", "Skyward beatsglide on air."},
    {"Out of Cartridge", "CHIPTUNE", "K.Marrowind", "8 bits of joy- press START"},
    {"Under the Moon", "SYMPHONIC", "Lyse Ondarra", "Strings swellto the finale"},
}};

// The order follows the roll's lines: one name for the first role, two for the second, three for
// the third.
const std::array<std::string, 6> CreditNames = {
    "K.Marrowind", "K.Marrowind", "Lyse Ondarra", "K.Marrowind", "Pim Hollowell", "Sayo Kirihane",
};
