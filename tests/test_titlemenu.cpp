#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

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

namespace {

// The window with `lines` printed in the notices' colour under the menu, one every line
// height from y = 287, compared with the window's notice space.
bool NoticeSpaceShows(Game& game, const Surface& window, const std::vector<std::string>& lines) {
    Surface expected(320, 320, Colour::Black);
    for (size_t i = 0; i < lines.size(); ++i)
        game.io.text.Print(expected, 4, 287 + static_cast<int>(i) * game.io.text.LineHeight(10), lines[i], 10,
                           0xFF9933);
    for (int y = 287; y < 320; ++y)
        for (int x = 0; x < 320; ++x)
            if (window.At(x, y) != expected.At(x, y)) return false;
    return true;
}

}  // namespace

TEST_F(TitleMenuTest, WhatWasSaidOnStandardErrorIsShownUnderTheMenuWithoutHoldingItUp) {
    game.Notices = {"settings.txt:6: D is already the key for lane 1"};
    platform.Script("at 1100 tap C; at 1300 tap V");
    RunTitleMenu(game);
    EXPECT_EQ(game.GameMode, FreeMode) << "the menu answers as ever";
    EXPECT_EQ(platform.Now(), 1300u) << "V decides at once";
    // Too long for one line: the rest goes on the next.
    EXPECT_TRUE(NoticeSpaceShows(game, game.io.window, {"settings.txt:6: D is already the key for", "lane 1"}));
    EXPECT_EQ(CursorEntry(game.io.window), 1);

    // Without anything to tell, nothing is drawn there.
    Game quiet{platform, folder.Path()};
    platform.Script("at 1500 tap V");
    RunTitleMenu(quiet);
    EXPECT_TRUE(NoticeSpaceShows(quiet, quiet.io.window, {}));
}

TEST(TitleMenu, MoreThanTheNoticeSpaceHoldsIsShownPageByPage) {
    // Each frame shown, kept with the time it was shown.
    struct FramesPlatform : HeadlessPlatform {
        using HeadlessPlatform::HeadlessPlatform;
        void Present(const Surface& window) override {
            HeadlessPlatform::Present(window);
            frames.emplace_back(Now(), window);
        }
        std::vector<std::pair<uint32_t, Surface>> frames;
    };
    TempAppFolder folder;
    FramesPlatform platform{1000};
    platform.SetTimeLimit(60000);
    Game game{platform, folder.Path()};
    game.Notices = {"First notice.", "Second notice.", "Third notice."};
    platform.Script("at 11000 tap V");
    RunTitleMenu(game);
    // The frame last shown before `at`.
    const auto shownBefore = [&](uint32_t at) -> const Surface& {
        const Surface* last = nullptr;
        for (const auto& [tick, frame] : platform.frames)
            if (tick < at) last = &frame;
        return *last;
    };
    // Two lines a page: the third notice comes on the second page four seconds on, and the
    // first page comes back four seconds after that.
    EXPECT_TRUE(NoticeSpaceShows(game, shownBefore(4900), {"First notice.", "Second notice."}));
    EXPECT_TRUE(NoticeSpaceShows(game, shownBefore(8900), {"Third notice."}));
    EXPECT_TRUE(NoticeSpaceShows(game, shownBefore(10900), {"First notice.", "Second notice."}));
}
