// The result screen of a finished song and the failure sequence.
#pragma once

#include <cstdint>

struct Game;

// RankIndex of a play: 300 x GREAT + 100 x GOOD over 3 x notes, as a whole percentage.
int16_t GradeOf(int32_t greatCount, int32_t goodCount, int32_t noteCount);
void ShowResults(Game& game);
void ShowFailed(Game& game);
