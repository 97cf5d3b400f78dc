// notes.mid: a Standard MIDI File of format 0 or 1, with any division (ticks per quarter
// note, or SMPTE frames). The guitar part is the track named "PART GUITAR"; in a format-0
// file, or a file whose tracks after the first have no names, it is every note. Its notes
// 60-64 are Easy, 72-76 Medium, 84-88 Hard and 96-100 Expert (lanes 1-5); every other note
// and event is passed over. The tempo map comes from the first track.
#pragma once

#include <string_view>

#include "songs/fivefret/FiveFretCharts.h"

inline constexpr size_t MaxMidiTracks = 1024;

FiveFretRead ReadNotesMidi(std::string_view bytes);
