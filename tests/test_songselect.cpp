/*
 * Tests the song choice screen and its info panel against a scripted platform. Key taps are
 * scheduled at set ticks, `SelectSong` runs until the player decides or leaves, and the tests then
 * check the chosen song, the effect sounds and the pixels left in the window. A table drives the
 * key cases. Separate tests cover held keys, the header for each mode, the side arrows, an empty
 * list, and how `DrawSongInfo` lays out its texts and crops its banner.
 */
#include <gtest/gtest.h>

#include <string>

#include "ScreenTesting.h"
#include "pictures/Pictures.h"
#include "screens/SongSelect.h"

using namespace screentest;

namespace {
// Where the green arrows and the letters X and C stand.
bool ShowsArrows(const Surface& frame) {
    // Both side strips beside the panel must show green; one arrow alone fails the check.
    return HasColour(frame, 10, 135, 39, 185, Colour::Green) && HasColour(frame, 276, 135, 319, 185, Colour::Green);
}
bool ShowsNoGreenBesideThePanel(const Surface& frame) {
    // The strips run almost the full screen height, so any stray green beside the panel frame (x
    // 40 to 275) fails the check.
    return !HasColour(frame, 0, 40, 39, 290, Colour::Green) && !HasColour(frame, 276, 40, 319, 290, Colour::Green);
}

struct ChoiceCase {
    const char* what;
    int16_t mode;
    const char* list;
    const char* keys;  // tapped 200 ms apart from 1550 ms; "+" is Z and V in the same pass
    int16_t selected;
    // Counts `wav/03.wav` effects, one per X or C that moved the cursor; on an empty list C adds
    // none.
    int moveSounds;
};

// Between SS and EE each list holds two-digit song numbers in order. For example, in "SS000210EE"
// the taps C, C move to song 10 and X moves back to 02, so V selects 2.
const ChoiceCase ChoiceCases[] = {
    {"V takes the first song", NormalMode, "SS000102EE", "V", 0, 0},
    {"X on the first song wraps to the last", NormalMode, "SS000102EE", "XV", 2, 1},
    {"C past the last song wraps to the first", NormalMode, "SS000102EE", "CCCV", 0, 3},
    {"C then X comes back", FreeMode, "SS000210EE", "CCXV", 2, 3},
    {"one song: X and C still move with the sound", NormalMode, "SS07EE", "XCV", 7, 2},
    {"Z does nothing in NORMAL MODE", NormalMode, "SS0304EE", "ZCV", 4, 1},
    {"Z leaves FREE MODE", FreeMode, "SS000210EE", "CZ", -1, 1},
    {"Z wins over V in the same pass", FreeMode, "SS000210EE", "+", -1, 0},
    {"an empty list: V and C do nothing, Z leaves", FreeMode, "SSEE", "VCZ", -1, 0},
};
// Lets gtest print a case by its description rather than by its raw bytes.
void PrintTo(const ChoiceCase& c, std::ostream* os) {
    *os << c.what;
}
}  // namespace

class SongChoice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(SongChoice, SetsTheSelectedSong) {
    const ChoiceCase& c = GetParam();
    ScreenGame s;
    s.game.GameMode = c.mode;
    s.game.SelectList = c.list;
    // Taps fall at 1550 ms and then every 200 ms, so "CCCV" taps at 1550, 1750, 1950 and 2150.
    uint32_t at = 1550;
    for (char key : std::string(c.keys)) {
        // Z and V are scripted on the same tick so that both are seen in one pass of the screen's
        // loop.
        if (key == '+')
            s.platform.Script("at " + std::to_string(at) + " tap Z; at " + std::to_string(at) + " tap V");
        else
            s.TapKeys(at, std::string(1, key));
        at += 200;
    }
    SelectSong(s.game);

    EXPECT_EQ(s.game.SelectedSong, c.selected);
    EXPECT_EQ(s.Effects("wav/03.wav"), c.moveSounds);
    // Every case ends with exactly one `wav/02.wav`, whether V decided or Z left. It is an ASSERT
    // because the next line reads `back()`.
    ASSERT_EQ(s.Effects("wav/02.wav"), 1);
    EXPECT_EQ(s.platform.SoundsOf("effect").back().argument, s.game.io.AppPath + "wav/02.wav");
}

INSTANTIATE_TEST_SUITE_P(Table, SongChoice, testing::ValuesIn(ChoiceCases),
                         [](const testing::TestParamInfo<ChoiceCase>& info) {
                             // Cases are named by index because the descriptions hold spaces and
                             // colons that test names cannot carry.
                             return "case" + std::to_string(info.index);
                         });

TEST(SongSelect, KeysHeldAtOpeningDoNothingUntilReleased) {
    ScreenGame s;
    s.game.SelectList = "SS000102EE";
    // V chose the mode and is still held, with C; Z too. All act only after release.
    s.platform.Script(
        "at 1000 press V; at 1000 press C; at 1000 press Z; at 1800 release C; at 1900 release Z;"
        "at 2000 release V; at 2500 tap C; at 2900 tap V");
    SelectSong(s.game);
    // Only the C tap at 2500 moves the cursor, from song 00 to 01, and the V tap at 2900 takes it.
    EXPECT_EQ(s.game.SelectedSong, 1);
    EXPECT_EQ(s.Effects("wav/03.wav"), 1);
}

TEST(SongSelect, NormalModeHeaderOnStageFourWithOneSongHasNoArrows) {
    ScreenGame s;
    s.game.StageNo = 4;
    s.game.TotalScore = 123400;
    s.game.SelectList = "SS07EE";
    s.platform.Tap(1550, KeyV);
    SelectSong(s.game);

    const Surface& w = s.game.io.window;
    EXPECT_TRUE(ShowsTexts(s.game, w,
                           {{5, 5, "SCORE:123400", 12, Colour::White},
                            {35, 22, "SELECT MUSIC STAGE4", 18, Colour::Cyan},
                            {60, 295, "X OR C:SELECT V:DECIDE", 12, Colour::Yellow}}));
    // With only one song in the list, no green arrows are drawn, though X and C still move with
    // the move sound.
    EXPECT_TRUE(ShowsNoGreenBesideThePanel(w));
    EXPECT_EQ(w.At(40, 50), Colour::White);  // the frame
    EXPECT_EQ(w.At(275, 290), Colour::White);
}

// Free mode shows "(FREE)" instead of the stage and omits the score line even when `TotalScore` is
// not zero.
TEST(SongSelect, FreeModeHeaderWithArrowsAndNoScore) {
    ScreenGame s;
    s.game.GameMode = FreeMode;
    s.game.TotalScore = 5;
    s.game.SelectList = "SS0002EE";
    s.platform.Tap(1550, KeyZ);
    SelectSong(s.game);

    const Surface& w = s.game.io.window;
    // `ShowsTexts` runs on a copy with the frame blacked out, while the arrow check below still
    // uses the real window.
    Surface withoutFrame = w;  // the frame stands within one character of the arrows
    FrameBox(withoutFrame, 40, 50, 275, 290, Colour::Black);
    EXPECT_TRUE(ShowsTexts(s.game, withoutFrame,
                           {{35, 22, "SELECT MUSIC (FREE)", 18, Colour::Cyan},
                            {12, 160, "←", 18, Colour::Green},
                            {280, 160, "→", 18, Colour::Green},
                            {20, 135, "X", 18, Colour::Green},
                            {288, 135, "C", 18, Colour::Green}}));
    EXPECT_TRUE(ShowsArrows(w));
    EXPECT_FALSE(HasColour(w, 0, 0, 319, 20, Colour::White));  // no SCORE line
}

TEST(SongSelect, EmptyListShowsAnEmptyPanel) {
    ScreenGame s;
    s.game.SelectList = "SSEE";  // only from an edited save file
    s.platform.Tap(1550, KeyZ);
    SelectSong(s.game);

    EXPECT_EQ(s.game.SelectedSong, -1);
    // These bounds are the panel's inside, one pixel within the frame, so the frame itself is not
    // counted.
    EXPECT_FALSE(HasColour(s.game.io.window, 41, 51, 274, 289, Colour::Yellow));
    EXPECT_FALSE(HasColour(s.game.io.window, 41, 51, 274, 289, Colour::White));
}

TEST(SongInfo, PanelTextsMarksAndDescriptionCutByCharacters) {
    ScreenGame s;
    SongInfo& song = s.game.catalogue.SongTable[4];
    song.Level = "3";
    song.Best = 123456;
    song.BestRank = 9;
    song.Description = "Über Straßen, über Brücken!";  // 27 characters, more bytes
    DrawSongInfo(s.game, 4);

    // Level 3 shows three notes, and best rank 9 is printed as "(SS)". The description wraps after
    // 13 characters, counted in characters and not bytes.
    EXPECT_TRUE(ShowsTexts(s.game, s.game.io.window,
                           {{50, 145, "   LEVEL:", 12, Colour::Yellow},
                            {50, 165, "   GENRE:", 12, Colour::Yellow},
                            {50, 185, "     BPM:", 12, Colour::Yellow},
                            {50, 205, "COMPOSER:", 12, Colour::Yellow},
                            {50, 225, "HI-SCORE:", 12, Colour::Yellow},
                            {135, 145, "♪♪♪", 12, Colour::White},
                            {135, 165, song.Genre, 12, Colour::White},
                            {135, 185, "165", 12, Colour::White},
                            {135, 205, song.Composer, 12, Colour::White},
                            {135, 225, "123456 (SS)", 12, Colour::White},
                            {50, 247, "Über Straßen,", 11, Colour::Cyan},
                            {50, 265, " über Brücken", 11, Colour::Cyan}}));
    // The panel is presented once, within the call itself.
    EXPECT_EQ(s.platform.PresentCount(), 1);  // the panel is shown at once

    DrawSongInfo(s.game, 1);  // never cleared, level 1
    EXPECT_TRUE(ShowsTexts(s.game, s.game.io.window,
                           {{135, 145, "♪", 12, Colour::White}, {135, 225, "0 (F)", 12, Colour::White}}));
}

// From a 240 x 100 picture, only the top-left 200 x 80 is drawn at (60, 57) to (259, 136).
TEST(SongInfo, BannerIsTheTopLeftOfThePictureAndBlackWhenMissing) {
    ScreenGame s;
    Surface banner(240, 100, Colour::Green);
    // This yellow strip (x 200 to 239) lies outside the 200-wide crop, so no yellow may reach x
    // 260 or beyond.
    FillBox(banner, 200, 0, 239, 99, Colour::Yellow);  // beyond the 200 x 80 shown
    ASSERT_TRUE(SavePng(banner, s.app.Data() + s.game.catalogue.SongTable[0].Picture));

    DrawSongInfo(s.game, 0);
    const Surface& w = s.game.io.window;
    EXPECT_EQ(w.At(60, 57), Colour::Green);
    EXPECT_EQ(w.At(259, 136), Colour::Green);
    EXPECT_FALSE(HasColour(w, 260, 57, 274, 136, Colour::Yellow));
    // No green below row 136 shows that the banner's height is cut at 80.
    EXPECT_FALSE(HasColour(w, 60, 137, 259, 140, Colour::Green));

    DrawSongInfo(s.game, 1);  // no picture file: the banner area is black
    EXPECT_FALSE(HasColour(s.game.io.window, 60, 57, 259, 136, Colour::Green));
}
