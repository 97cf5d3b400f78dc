// The best of each own chart, kept as soon as its song is over.
#pragma once

#include <cstdint>

struct Game;

// The score just played becomes the chart's best (with its grade) when it beats it, and
// the records file is written at once. False when the file could not be written (the
// record is kept for this session); without a file to write (none can be, and the player
// was told so when the records were read), the record is only kept for this session.
// Nothing happens for the sixteen songs.
bool KeepOwnResult(Game& game, int32_t score, int16_t rank);
