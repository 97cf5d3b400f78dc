// FREE MODE's list of the player's own songs: their records read once, the songs folders
// scanned (with progress shown while it takes a while), then the list, and each chosen
// chart played, until the player goes back.
#pragma once

struct Game;

void RunOwnSongs(Game& game);

// Reads the own songs' records once a session: a refused file (a link, a folder) is never
// written; a damaged one is kept aside under another name before it is written again.
void ReadOwnRecordsOnce(Game& game);
