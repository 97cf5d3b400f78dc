/*
 * Declares the ranking and records screens, each shown until Z.
 */
#pragma once

struct Game;

void ShowRanking(Game& game);
void ShowRecords(Game& game);
