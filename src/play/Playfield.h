// One frame of the play screen, drawn once per step.
#pragma once

struct Game;

// Applies a tempo change due at this step, then draws the notes, the lane markers, the
// last judgement, the status strip and the life gauge. An empty gauge fails the song
// (AbortState 2).
void RenderStep(Game& game);

struct Io;
// Renders every character the playfield prints, once, off screen: the first use of a
// text size and its glyphs is slow, and must not fall into the first steps of a song.
void WarmPlayfieldText(Io& io);
