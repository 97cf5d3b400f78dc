"""The songs as the game ships them: texts, charts, levels and the files each chart names.

The normal songs are in catalogue order 0..7; each chart number 1..16 names its tune, its
level and whether it is a hard version. The catalogue in the game (src/records/) holds
the same levels and file names; src/records/ProductTexts.cpp is written from TEXTS here.
"""

# Catalogue order of the normal songs: code, tune index in compose.TUNES.
CODES = ["MAN", "OIW", "CTC", "WIS", "MHG", "AIA", "OOC", "UTM"]

# Title, genre, composer, description (two lines of 13 characters on the select screen).
TEXTS = {
    "MAN": ("Mana Avenue", "POP", "K.Marrowind", ("Sunny street,", "morning walk.")),
    "OIW": ("Old Iron Waltz", "WALTZ", "Lyse Ondarra", ("Rusty gears", "dance in 3/4.")),
    "CTC": ("Clocktower Chase", "EUROBEAT", "K.Marrowind", ("Up the tower,", "race the bell")),
    "WIS": ("Wisteria Samba", "LATIN", "Lyse Ondarra", ("Purple petals", "on warm wind.")),
    "MHG": ("Midnight Highway Gear", "ROCK", "K.Marrowind", ("Engines roar,", "lights blur.")),
    "AIA": ("Azure in Air", "DRUM'N'BASS", "Lyse Ondarra", ("Skyward beats", "glide on air.")),
    "OOC": ("Out of Cartridge", "CHIPTUNE", "K.Marrowind", ("8 bits of joy", "- press START")),
    "UTM": ("Under the Moon", "SYMPHONIC", "Lyse Ondarra", ("Strings swell", "to the finale")),
}

# The six name lines of the credits roll: programmer; two composers; three designers.
# The first name under each role is the same person.
CREDITS = ["K.Marrowind", "K.Marrowind", "Lyse Ondarra", "K.Marrowind", "Pim Hollowell", "Sayo Kirihane"]

# Banner picture per catalogue index 0..15.
PICTURES = ["mana.png", "oiw.png", "ctc.png", "wis.png", "mhg.png", "aia.png", "ooc.png", "umky.png",
            "oiw_h.png", "wis_h.png", "ctc_h.png", "aia_h.png", "mana_h.png", "mhg_h.png", "ooc_h.png",
            "umky_h.png"]

# Background and note picture per normal song (a hard version uses its twin's).
BACKGROUNDS = {
    "MAN": "man_bg.png", "OIW": "oiw_bg.bmp", "CTC": "ctc_bg.png", "WIS": "wis_bg.jpg",
    "MHG": "mhg_bg.png", "AIA": "aia_bg.png", "OOC": "ooc_bg.png", "UTM": "utm_bg.png",
}
NOTE_PICTURES = {"OOC": "ooc_note.png", "UTM": "utm_note.png"}

# Chart number -> (code, level, hard version?), from the catalogue's ChartFile and Level.
CHARTS = {
    1: ("MAN", 1, False), 2: ("OIW", 1, False), 3: ("WIS", 2, False), 4: ("CTC", 2, False),
    5: ("MHG", 3, False), 6: ("AIA", 4, False), 7: ("OOC", 4, False), 8: ("UTM", 5, False),
    9: ("OIW", 4, True), 10: ("WIS", 4, True), 11: ("CTC", 5, True), 12: ("AIA", 5, True),
    13: ("MAN", 6, True), 14: ("MHG", 6, True), 15: ("OOC", 6, True), 16: ("UTM", 7, True),
}


def description(code):
    first, second = TEXTS[code][3]
    text = first.ljust(13) + second
    assert len(first) <= 13 and len(second) <= 13, code
    return text.rstrip()


def chart_title(code, hard):
    return TEXTS[code][0] + ("[H]" if hard else "")


def cpp_string(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def product_texts_cpp():
    lines = [
        "// The texts the product ships with. Written by tools/content/build.py from",
        "// tools/content/songs.py; edit them there and run scripts/make-content.",
        '#include "records/ProductTexts.h"',
        "",
        "const std::array<SongTexts, 8> NormalSongTexts = {{",
    ]
    for code in CODES:
        title, genre, composer, _ = TEXTS[code]
        lines.append("    {%s, %s, %s, %s}," % (cpp_string(title), cpp_string(genre), cpp_string(composer),
                                              cpp_string(description(code))))
    lines.append("}};")
    lines.append("")
    lines.append("const std::array<std::string, 6> CreditNames = {")
    lines.append("    " + ", ".join(cpp_string(n) for n in CREDITS) + ",")
    lines.append("};")
    return "\n".join(lines) + "\n"

# The hard version of each normal song 0..7 (catalogue indexes).
HARD_TWIN = [12, 8, 10, 9, 13, 11, 14, 15]
