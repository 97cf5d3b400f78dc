// The built-in chip and mask sheets: eleven 32 x 32 cells side by side (352 x 32).
// Cell 0 is the note, cells 1..5 the lane markers at rest, 6..10 pressed.
#pragma once

#include "platform/Surface.h"
#include "play/ChipGeometry.h"

Surface BuiltInChipSheet();
Surface BuiltInMaskSheet();

struct Game;

// The letters in the lane rings: the built-in sheets carry Z X C V B; a lane whose key the
// player has bound elsewhere (or a game controller, when one was used last) gets that key's
// name in its ring instead, in the ring's green, as large as the ring holds.
// Puts each lane's key into its ring on the working chip sheet (PicChip) and the mask
// sheet; a lane whose key is the game's own letter keeps the built-in
// pixels, so that without settings the rings are exactly as they always were.
void LabelLaneRings(Game& game);
