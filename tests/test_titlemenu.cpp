#include <gtest/gtest.h>

#include "Game.h"
#include "TestSupport.h"
#include "app/TitleMenu.h"
#include "headless/HeadlessPlatform.h"
#include "pictures/Pictures.h"

namespace {

// The entry whose cursor square holds green pixels, or -1 (-2 when more than one does).
int CursorEntry(const Surface& window) {
    int found = -1;
    for (int d = 0; d < 5; ++d) {
        bool green = false;
        for (int y = 110 + 30 * d; y < 140 + 30 * d && !green; ++y)
            for (int x = 70; x < 100 && !green; ++x) green = window.At(x, y) == Colour::Green;
        if (green) found = found == -1 ? d : -2;
    }
    return found;
}

struct TitleMenuTest : ::testing::Test {
    TempAppFolder folder;
    HeadlessPlatform platform{1000};
    Game game{platform, folder.Path()};
    TitleMenuTest() { platform.SetTimeLimit(60000); }
    size_t CursorSounds() const {
        size_t n = 0;
        for (const auto& s : platform.SoundsOf("effect")) n += s.argument == folder.Path() + "wav/01.wav";
        return n;
    }
};

}  // namespace

TEST_F(TitleMenuTest, HoldingCMovesOneEntryPer100msAndWraps) {
    platform.Script("at 1100 press C; at 1550 release C; at 2000 tap V");
    RunTitleMenu(game);
    // Passes at 1100, 1200, 1300, 1400 and 1500 see C held: five moves, EXIT wraps to NORMAL MODE.
    EXPECT_EQ(CursorSounds(), 5u);
    EXPECT_EQ(game.GameMode, NormalMode);
    EXPECT_EQ(CursorEntry(game.io.window), 0);
    const auto effects = platform.SoundsOf("effect");
    ASSERT_FALSE(effects.empty());
    EXPECT_EQ(effects.back().argument, folder.Path() + "wav/02.wav");
}

TEST_F(TitleMenuTest, HoldingXWrapsToExitAndVDecides) {
    platform.Script("at 1100 press X; at 1150 release X; at 1300 tap V");
    RunTitleMenu(game);
    EXPECT_EQ(game.GameMode, ExitMenu);
    EXPECT_EQ(CursorEntry(game.io.window), 4);
}

TEST_F(TitleMenuTest, XAndCTogetherDoNothing) {
    platform.Script("at 1100 press X; at 1100 press C; at 1700 release X; at 1700 release C; at 1900 tap V");
    RunTitleMenu(game);
    EXPECT_EQ(CursorSounds(), 0u);
    EXPECT_EQ(game.GameMode, NormalMode);
}

TEST_F(TitleMenuTest, AVHeldWhenTheScreenOpensChoosesNothing) {
    platform.Press(900, KeyV);  // still held from the previous screen
    platform.Script("at 1200 release V; at 1300 tap C; at 1500 tap V");
    RunTitleMenu(game);
    // Had the held V counted, NORMAL MODE would have been chosen at once.
    EXPECT_EQ(game.GameMode, FreeMode);
}

TEST_F(TitleMenuTest, CursorStartsOnNormalModeEachTime) {
    platform.Script("at 1100 tap C; at 1300 tap V");
    RunTitleMenu(game);
    EXPECT_EQ(game.GameMode, FreeMode);
    platform.Script("at 1600 tap V");
    RunTitleMenu(game);
    EXPECT_EQ(game.GameMode, NormalMode);
}

TEST_F(TitleMenuTest, DrawsTheBandEntriesAndHint) {
    // A title picture whose top-left 320 x 80 shows as the band from y 16 to 95.
    Surface picture(320, 320, 0x204080);
    ASSERT_TRUE(SavePng(picture, folder.Data() + "title.png"));
    platform.Script("at 1100 tap V");
    RunTitleMenu(game);
    const Surface& w = game.io.window;
    EXPECT_EQ(w.At(0, 15), Colour::Black);
    EXPECT_EQ(w.At(0, 16), 0x204080u);
    EXPECT_EQ(w.At(319, 95), 0x204080u);
    EXPECT_EQ(w.At(0, 96), Colour::Black);
    EXPECT_EQ(CursorEntry(w), 0);
    bool yellowHint = false;
    for (int x = 40; x < 300; ++x) yellowHint = yellowHint || w.At(x, 272) == Colour::Yellow;
    EXPECT_TRUE(yellowHint);
}

TEST_F(TitleMenuTest, MissingTitlePictureLeavesTheBandBlack) {
    platform.Script("at 1100 tap V");
    RunTitleMenu(game);
    EXPECT_EQ(game.io.window.At(160, 50), Colour::Black);
    EXPECT_TRUE(platform.Messages().empty());
}
