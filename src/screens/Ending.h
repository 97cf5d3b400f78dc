#pragma once

#include <cstdint>
#include <string>

struct Game;

void ShowGameOver(Game& game);
// kind 1: the full ending; any other value: the short ending.
void ShowEnding(Game& game, int16_t kind);
void TypeText(Game& game, const std::string& text, int x, int y, int points);
