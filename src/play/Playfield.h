// One frame of the play screen, drawn once per step; with smooth motion, also between
// steps at the display's rate.
#pragma once

struct Game;

// Applies a tempo change due at this step, then draws the notes, the lane markers, the
// last judgement, the status strip and the life gauge. An empty gauge fails the song
// (AbortState 2).
void RenderStep(Game& game);
// The same screen `progress` thousandths (1..999) of the way through the current step:
// each note on the line between its place at this step and at the next. Applies no tempo
// change and fails nothing; the next step's frame does that.
// Only what moved since the play screen's last frame is drawn again; the picture is the
// one RenderWholeFrame draws.
void RenderBetweenSteps(Game& game, int progress);
// The picture of RenderBetweenSteps, drawn whole as a step's frame is.
void RenderWholeFrame(Game& game, int progress);

struct Io;
// Renders every character the playfield prints, once, off screen: the first use of a
// text size and its glyphs is slow, and must not fall into the first steps of a song.
void WarmPlayfieldText(Io& io);
