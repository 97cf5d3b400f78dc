// The step clock and the play loop of one song.
#pragma once

struct Game;

void InitPlayState(Game& game);
void RunPlayLoop(Game& game);
