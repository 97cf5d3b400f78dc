#pragma once

struct Game;

// Enters a three-character name into the hall of fame when the run's total earns a place,
// then shows the ranking.
void EnterName(Game& game);
