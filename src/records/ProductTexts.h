// The texts the product ships with: each normal song's title, genre, composer and
// description (a hard version repeats its twin's), and the names of the credits roll.
#pragma once

#include <array>
#include <string>

struct SongTexts {
    std::string Title;
    std::string Genre;
    std::string Composer;
    std::string Description;  // at most 26 characters
};

// By catalogue index of the normal songs 0..7 (MAN, OIW, CTC, WIS, MHG, AIA, OOC, UTM).
extern const std::array<SongTexts, 8> NormalSongTexts;

// The six name lines of the full ending: one under "PROGRAMER:", two under
// "MUSIC COMPOSER:", three under "GRAPHIC DESIGNER:". The first name under each role is
// the same person.
extern const std::array<std::string, 6> CreditNames;
