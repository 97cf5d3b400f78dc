// What the results screen adds for the player's choices: "NOT CLEARED" for a FREE MODE song
// played on past an emptied gauge, and with the timing marks, the median of the song's
// presses against their steps and the audio offset that would centre it.
#pragma once

struct Game;

void DrawResultNotes(Game& game);
