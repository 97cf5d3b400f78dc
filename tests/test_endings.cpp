#include <gtest/gtest.h>

#include "RecordsSupport.h"
#include "ScreenTesting.h"
#include "app/StartUp.h"
#include "records/ProductTexts.h"
#include "screens/Ending.h"

using namespace screentest;

namespace {
const std::vector<TextAt> ClosingLines = {{40, 140, "THANK YOU FOR YOUR PLAYING.", 12, Colour::White},
                                          {30, 160, "PLEASE TRY TO NEXT CHALLENGE.", 12, Colour::White}};
const TextAt BackToTitle = {100, 280, "Z:BACK TO TITLE", 12, Colour::Yellow};
}  // namespace

TEST(GameOver, AddsTheFailedSongsPointsAndCannotBeSkipped) {
    ScreenGame s;
    s.game.TotalScore = 100;
    s.game.ResultCode = "-12345";
    s.platform.Script("at 1200 tap Z; at 1500 tap V; at 2000 press C; at 4400 release C");
    RunUntilClosed(s.platform, 4490, [&] { ShowGameOver(s.game); });
    EXPECT_EQ(s.game.TotalScore, 2445);
    EXPECT_TRUE(ShowsTexts(s.game, s.game.io.window,
                           {{90, 140, "GAME OVER", 20, Colour::Yellow}, {5, 5, "SCORE:2445", 12, Colour::White}}));
    EXPECT_EQ(s.platform.Caption(), CaptionText);

    ScreenGame again;
    again.game.TotalScore = 100;
    again.game.ResultCode = "-12345";
    again.platform.Script("at 1200 tap Z; at 1500 tap V");
    ShowGameOver(again.game);  // too low for the hall of fame: back at once after 3.5 s
    EXPECT_EQ(again.platform.Now(), 4500u);
    EXPECT_TRUE(again.platform.SoundsOf("effect").empty());
}

TEST(GameOver, HandsAHighTotalToTheNameEntry) {
    ScreenGame s;
    s.game.TotalScore = 30000;  // stages 1 and 2
    s.game.ResultCode = "-112345";
    s.game.PlayedList = "-MAN-WIS-AIA";
    s.platform.Script("at 5000 tap X; at 5200 tap V; at 6000 tap Z");  // "e" at once: three blanks
    ShowGameOver(s.game);
    EXPECT_EQ(s.game.catalogue.Ranking[0].Score, 42345);
    EXPECT_EQ(s.game.catalogue.Ranking[0].Name, "   ");
    EXPECT_EQ(s.game.catalogue.Ranking[0].PlayedList, "MAN-WIS-AIA");
    EXPECT_EQ(s.game.catalogue.Ranking[1].Name, "VEL");
}

TEST(GameOver, TheGameClosedBeforeTheNameEntryKeepsTheRunsPlace) {
    // Closed on the GAME OVER screen, during the full ending's credits, and while the short
    // ending waits for Z: the total that earns second place is saved under three blanks.
    const struct {
        const char* what;
        int ending;  // -1: GAME OVER
        uint32_t closeAt;
    } cases[] = {{"game over", -1, 3000}, {"full ending", 1, 12000}, {"short ending", 0, 11000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenGame s;
        StartUp(s.game);  // the close box saves, as in the game
        s.game.TotalScore = c.ending < 0 ? 20000 : 26000;
        s.game.ResultCode = c.ending < 0 ? "-16000" : "09700";
        s.game.PlayedList = "-MAN-WIS";
        RunUntilClosed(s.platform, c.closeAt, [&] {
            if (c.ending < 0)
                ShowGameOver(s.game);
            else
                ShowEnding(s.game, static_cast<int16_t>(c.ending));
        });
        const Catalogue saved = RecordsSavedIn(s.app.Data());
        EXPECT_EQ(saved.Ranking[1].Score, 26000);
        EXPECT_EQ(saved.Ranking[1].Name, "   ");
        EXPECT_EQ(saved.Ranking[1].PlayedList, "MAN-WIS");
        EXPECT_EQ(saved.Ranking[2].Name, "L..");
    }
}

TEST(ShortEnding, ShowsOnlyTheClosingLinesThenWaitsForAFreshZ) {
    {
        ScreenGame s;
        RunUntilClosed(s.platform, 1000 + 9590, [&] { ShowEnding(s.game, 0); });
        EXPECT_TRUE(ShowsTexts(s.game, s.game.io.window, ClosingLines));
        // Neither the product title, the credits nor "Z:BACK TO TITLE" yet.
        EXPECT_FALSE(HasColour(s.game.io.window, 0, 0, 319, 319, Colour::Yellow));
        EXPECT_FALSE(HasColour(s.game.io.window, 0, 0, 319, 319, Colour::Green));
    }
    ScreenGame s;
    s.platform.Script("at 1000 press Z; at 11000 release Z; at 12000 tap Z");  // held when drawn at 10600
    ShowEnding(s.game, 0);
    auto texts = ClosingLines;
    texts.push_back(BackToTitle);
    EXPECT_TRUE(ShowsTexts(s.game, s.game.io.window, texts));
    ASSERT_EQ(s.Effects("wav/02.wav"), 1);
    EXPECT_EQ(s.platform.SoundsOf("effect")[0].tick, 12000u);
    EXPECT_EQ(s.platform.Caption(), CaptionText);
}

TEST(FullEnding, CongratulationsCreditsAndClosingLinesOnTheClock) {
    {  // the typing effect: half of the first line after 0.85 s
        ScreenGame s;
        RunUntilClosed(s.platform, 1000 + 850, [&] { ShowEnding(s.game, 1); });
        EXPECT_TRUE(ShowsTexts(s.game, s.game.io.window, {{70, 135, "CONGRATUL", 14, Colour::White}}));
        const int end = 70 + s.game.io.text.Width("CONGRATUL", 14);
        EXPECT_FALSE(HasColour(s.game.io.window, end, 135, 319, 160, Colour::White));
    }
    {  // the whole roll is on screen 17 s after the start
        ScreenGame s;
        RunUntilClosed(s.platform, 1000 + 17000, [&] { ShowEnding(s.game, 1); });
        EXPECT_TRUE(ShowsTexts(s.game, s.game.io.window,
                               {{40, 20, "Vell Quillonde 2nd Volume", 12, Colour::Yellow},
                                {60, 50, "PROGRAMER:", 12, Colour::Green},
                                {60, 70, CreditNames[0], 12, Colour::White},
                                {60, 110, "MUSIC COMPOSER:", 12, Colour::Green},
                                {60, 130, CreditNames[1], 12, Colour::White},
                                {60, 150, CreditNames[2], 12, Colour::White},
                                {60, 190, "GRAPHIC DESIGNER:", 12, Colour::Green},
                                {60, 210, CreditNames[3], 12, Colour::White},
                                {60, 230, CreditNames[4], 12, Colour::White},
                                {60, 250, CreditNames[5], 12, Colour::White}}));
    }
    {  // the third designer's name comes 16.9 s after the start
        ScreenGame s;
        RunUntilClosed(s.platform, 1000 + 16890, [&] { ShowEnding(s.game, 1); });
        EXPECT_FALSE(HasColour(s.game.io.window, 60, 250, 319, 270, Colour::White));
    }
    {  // just before 31.5 s: the closing lines are written, "Z:BACK TO TITLE" not yet
        ScreenGame s;
        RunUntilClosed(s.platform, 1000 + 31490, [&] { ShowEnding(s.game, 1); });
        EXPECT_TRUE(ShowsTexts(s.game, s.game.io.window, ClosingLines));
        EXPECT_FALSE(HasColour(s.game.io.window, 0, 0, 319, 319, Colour::Yellow));
    }
    {  // just after, it is there
        ScreenGame s;
        RunUntilClosed(s.platform, 1000 + 31510, [&] { ShowEnding(s.game, 1); });
        EXPECT_TRUE(ShowsTexts(s.game, s.game.io.window, {BackToTitle}));
    }
    ScreenGame s;
    s.platform.Script("at 20000 tap Z; at 34000 tap Z");  // a Z during the roll does nothing
    ShowEnding(s.game, 1);
    ASSERT_EQ(s.Effects("wav/02.wav"), 1);
    EXPECT_EQ(s.platform.SoundsOf("effect")[0].tick, 34000u);
}
