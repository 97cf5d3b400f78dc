#pragma once

struct Game;

// Draws the title screen, lets the player move the cursor with X and C and decide with
// V; stores the chosen entry (0..4) in game.GameMode.
void RunTitleMenu(Game& game);
