// The letters in the lane rings: the built-in sheets carry Z X C V B; a lane whose key the
// player has bound elsewhere (or a game controller, when one was used last) gets that key's
// name in its ring instead, in the ring's green, as large as the ring holds.
#pragma once

struct Game;

// Puts each lane's key into its ring on the working chip sheet (PicChip) and the mask
// sheet; a lane whose key is the game's own letter keeps the built-in
// pixels, so that without settings the rings are exactly as they always were.
void LabelLaneRings(Game& game);
