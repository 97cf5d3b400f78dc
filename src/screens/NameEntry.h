#pragma once

struct Game;

// The place (0..4) in the hall of fame that the finished run's total earns, or -1 when it
// earns none. The place is taken at once, under a name of three blanks, so that the game
// closed before the name is finished keeps it; nothing changes when there is no place.
int TakePlace(Game& game);
// Enters a three-character name for the place TakePlace gave (nothing happens for -1),
// keeping the line under the characters taken so far as the entry goes, then shows the
// ranking.
void EnterName(Game& game, int place);
// Both: the name entry of a run whose place was not taken before.
void EnterName(Game& game);
