"""The eight tunes, each a small description the composer (compose.py) turns into parts:
a form (sections of bars, each tune its own order of section kinds), chord progressions
per kind of section, an arrangement (which parts play in which kind of section, and how
hard), styles for drums, bass, chords and arpeggio, General MIDI instruments, a key and a
seed. "double" names a plucked or struck part that plays the melody's notes with it,
where the lead's own attack speaks too slowly to be heard as a beat.
"""

TUNES = [
    {
        "code": "MAN", "music": "man.mid", "bpm": 120, "meter": 4, "key": 62, "mode": "major", "seed": 111,
        "form": [("intro", 4), ("verse", 8), ("pre", 4), ("chorus", 8), ("verse", 8), ("pre", 4), ("chorus", 8),
                 ("bridge", 8), ("break", 2), ("chorus", 8, {"lift": 2}), ("outro", 4)],
        "chords": {"intro": "I IV vi V", "verse": "I V vi IV", "pre": "ii iii IV V",
                   "chorus": "IV V iii vi ii V I I", "bridge": "vi IV I V", "break": "IV V", "outro": "IV V I I"},
        # Lead on the chiff lead (program 83): a flute's colour whose notes speak at once. The
        # soundfont's flute (73) breathes in slowly, its notes heard up to 5 ms after their step.
        "lead": 83, "comp": (4, "stabs"), "bass": (33, "pop"), "arp": (46, "eighths"), "pad": 89, "drums": "pop",
        "density": {"intro": 0.25, "verse": 0.6, "pre": 0.6, "chorus": 0.9, "bridge": 0.3, "outro": 0.5},
        "register": (66, 86),
    },
    {
        "code": "OIW", "music": "oiw.mid", "bpm": 92, "meter": 3, "key": 57, "mode": "minor", "seed": 222,
        # A-A-B-A twice over, and no drum break: the waltz's verse and chorus take turns.
        "form": [("intro", 4), ("verse", 8), ("verse", 8), ("chorus", 8), ("verse", 8), ("bridge", 8),
                 ("chorus", 8), ("chorus", 8, {"lift": 0, "peak": True}), ("outro", 4)],
        "chords": {"intro": "i iv V i", "verse": "i iv VII III i iv V V", "chorus": "VI III iv V VI III iv i",
                   "bridge": "III VII i V", "break": "i V", "outro": "iv V i i"},
        "lead": 21, "double": 9, "comp": (48, "waltz"), "bass": (32, "waltz"), "arp": (46, "waltz"), "pad": 49, "drums": "waltz",
        "arrange": {"break": {"parts": {"bass", "drums", "comp"}}, "bridge": {"parts": {"pad", "bass", "lead", "arp"}}},
        "density": {"intro": 0.3, "verse": 0.6, "chorus": 0.8, "bridge": 0.35, "outro": 0.45},
        "register": (64, 84),
    },
    {
        "code": "CTC", "music": "ctc.mp3", "bpm": 156, "meter": 4, "key": 64, "mode": "minor", "seed": 333,
        "form": [("intro", 8), ("verse", 8), ("pre", 4), ("chorus", 16), ("break", 4), ("verse", 8), ("pre", 4),
                 ("chorus", 16), ("bridge", 8), ("chorus", 8, {"lift": 1}), ("outro", 4)],
        "chords": {"intro": "i VI VII i", "verse": "i VI VII i", "pre": "iv v VI VII",
                   "chorus": "VI VII v i VI VII III III", "bridge": "iv v VI VII", "break": "i i i VII",
                   "outro": "VI VII i i"},
        "lead": 81, "comp": (90, "offbeat"), "bass": (38, "octave"), "arp": (80, "sixteenths"), "pad": 90,
        "drums": "euro", "arrange": {"intro": {"parts": {"pad", "arp", "drums", "lead"}}},
        "density": {"intro": 0.3, "verse": 0.55, "pre": 0.6, "chorus": 0.8, "bridge": 0.35, "outro": 0.5},
        "register": (64, 86),
    },
    {
        "code": "WIS", "music": "wis.mid", "bpm": 128, "meter": 4, "key": 65, "mode": "major", "seed": 444,
        "form": [("intro", 4), ("verse", 12), ("chorus", 8), ("break", 4), ("verse", 12), ("chorus", 8),
                 ("bridge", 8), ("chorus", 8, {"lift": 2}), ("outro", 4)],
        "chords": {"intro": "ii7 V7 Imaj7 vi7", "verse": "ii7 V7 Imaj7 vi7 ii7 V7", "chorus": "IV V7 iii7 vi7 ii7 V7 I I",
                   "bridge": "I7 IV ii7 V7", "break": "ii7 V7", "outro": "ii7 V7 I I"},
        "lead": 56, "comp": (0, "montuno"), "bass": (32, "tumbao"), "arp": (114, "broken"), "pad": 48,
        "drums": "latin", "arrange": {"intro": {"parts": {"comp", "drums", "lead"}}},
        "density": {"intro": 0.3, "verse": 0.5, "chorus": 0.7, "bridge": 0.3, "outro": 0.45},
        "register": (65, 86),
    },
    {
        "code": "MHG", "music": "mhg.mid", "bpm": 165, "meter": 4, "key": 55, "mode": "minor", "seed": 555,
        "form": [("intro", 8), ("verse", 8), ("chorus", 8), ("break", 4), ("verse", 8), ("chorus", 8),
                 ("bridge", 12), ("break", 4), ("chorus", 8), ("chorus", 8, {"lift": 0, "peak": True}), ("outro", 2)],
        "chords": {"intro": "i VII VI VII", "verse": "i VII VI VII", "chorus": "III VII i VI III VII iv V",
                   "bridge": "VI VII VI VII iv iv V V", "break": "i i VII VII", "outro": "i i"},
        "lead": 29, "double": 27, "comp": (30, "power"), "bass": (34, "rock"), "arp": None, "pad": 19, "drums": "rock",
        "arrange": {"intro": {"parts": {"comp", "drums", "bass"}, "drums": "light", "vel": 0.82},
                    "bridge": {"parts": {"pad", "bass", "drums", "lead"}}},
        "density": {"verse": 0.55, "chorus": 0.75, "bridge": 0.4, "outro": 0.4},
        "register": (62, 84),
    },
    {
        "code": "AIA", "music": "aia.mp3", "bpm": 164, "meter": 4, "key": 65, "mode": "minor", "seed": 666,
        "form": [("intro", 8), ("verse", 16), ("chorus", 8), ("bridge", 8), ("pre", 4), ("chorus", 16),
                 ("break", 4), ("chorus", 8, {"lift": 0, "peak": True}), ("outro", 4)],
        "chords": {"intro": "i VI III VII", "verse": "i VI III VII", "pre": "iv v VI VII",
                   "chorus": "iv VI i VII iv VI V V", "bridge": "VI VII i i", "break": "i i VI VII",
                   "outro": "VI VII i i"},
        "lead": 11, "comp": (89, "pad"), "bass": (39, "sub"), "arp": (98, "eighths"), "pad": 95, "drums": "dnb",
        "arrange": {"intro": {"parts": {"pad", "arp", "drums"}}, "bridge": {"parts": {"pad", "arp", "lead"}}},
        "density": {"verse": 0.5, "pre": 0.55, "chorus": 0.75, "bridge": 0.3, "outro": 0.4},
        "register": (67, 89),
    },
    {
        "code": "OOC", "music": "ooc.mid", "bpm": 162, "meter": 4, "key": 60, "mode": "major", "seed": 777,
        # Two key changes: after the bridge the chorus comes back a tone up, then a tone up again.
        "form": [("intro", 4), ("verse", 8), ("pre", 8), ("chorus", 8), ("verse", 8), ("chorus", 8),
                 ("bridge", 8), ("pre", 4), ("chorus", 8, {"lift": 2}), ("chorus", 8, {"lift": 4}), ("outro", 2)],
        "chords": {"intro": "I vi IV V", "verse": "I vi IV V", "pre": "ii V iii vi ii iii IV V",
                   "chorus": "IV V iii vi IV V I I", "bridge": "ii V iii vi", "break": "IV V", "outro": "I I"},
        "lead": 80, "comp": (81, "chip"), "bass": (38, "chip"), "arp": (80, "sixteenths"), "pad": None,
        "drums": "chip", "arrange": {"intro": {"parts": {"arp", "drums", "lead"}},
                                     "bridge": {"parts": {"arp", "bass", "drums", "lead"}}},
        "density": {"intro": 0.35, "verse": 0.6, "pre": 0.6, "chorus": 0.85, "bridge": 0.35, "outro": 0.5},
        "register": (67, 90),
    },
    {
        "code": "UTM", "music": "utm.mid", "bpm": 145, "meter": 4, "key": 62, "mode": "minor", "seed": 888,
        # An introduction, the themes, a slow development, the timpani's break and the
        # recapitulation: the verse and the chorus once more, the chorus at its peak.
        "form": [("intro", 8), ("verse", 8), ("chorus", 8), ("verse", 8), ("bridge", 8, {"bpm": 112}),
                 ("break", 4), ("verse", 8), ("chorus", 8, {"lift": 0, "peak": True}), ("outro", 8)],
        "chords": {"intro": "i VI VII i", "verse": "i VI III VII", "chorus": "i iv VII III VI iv V V",
                   "bridge": "VI VII i i", "break": "i VI VII V", "outro": "iv V i i VI VII i i"},
        "lead": 40, "double": 45, "comp": (48, "pad"), "bass": (43, "orchestra"), "arp": (46, "harp"), "pad": 49,
        "drums": "orchestra", "timpani": True,
        "arrange": {"intro": {"parts": {"pad", "arp", "lead"}}, "bridge": {"parts": {"pad", "arp", "lead", "bass"}},
                    "outro": {"parts": {"bass", "comp", "drums", "lead", "pad", "arp"}, "vel": 1.0}},
        "density": {"intro": 0.25, "verse": 0.6, "chorus": 0.85, "bridge": 0.3, "outro": 0.65},
        "register": (64, 88),
    },
]
