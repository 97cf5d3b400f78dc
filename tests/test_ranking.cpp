/*
 * Checks the hall-of-fame and record screens by listing every text they should draw, with its
 * position, size and colour, and comparing that list with the window. A script or tap of Z ends
 * each screen, so the tests also pin down which press of Z closes the screen and when its sound
 * plays. RankingLines and RecordTexts build the full expected layouts from per-row strings, so
 * each test only states the strings that differ.
 */
#include <gtest/gtest.h>

#include "ScreenTesting.h"
#include "screens/Ranking.h"

using namespace screentest;

namespace {
// Expects exactly five entries in lines, one per place, each a name-and-score line and the played
// list shown under it.
std::vector<TextAt> RankingLines(const std::vector<std::pair<std::string, std::string>>& lines) {
    std::vector<TextAt> texts = {{110, 10, "RANKING", 20, Colour::Yellow},
                                 {100, 300, "Z:BACK TO TITLE", 12, Colour::Yellow}};
    const char* places[] = {"1ST", "2ND", "3RD", "4TH", "5TH"};
    for (int k = 0; k < 5; ++k) {
        // Places are 50 pixels apart from y 50, and each played list sits 25 pixels below its
        // line, so place 5 ends at y 275 + 25 = 300 minus nothing above the footer row.
        const int y = 50 + 50 * k;
        texts.push_back({60, y, places[k], 18, Colour::Green});
        texts.push_back({120, y, lines[k].first, 18, Colour::White});
        texts.push_back({120, y + 25, lines[k].second, 12, Colour::Cyan});
    }
    return texts;
}
}  // namespace

// Z is already down at 1000 and only released at 1400, so the one effect must come from the second
// press at 2000.
TEST(RankingScreen, DefaultHallOfFameWaitsForAFreshZ) {
    ScreenGame s;
    s.platform.Script("at 1000 press Z; at 1400 release Z; at 2000 press Z; at 2100 release Z");
    ShowRanking(s.game);

    EXPECT_TRUE(ShowsTexts(s.game, s.game.io.window,
                           RankingLines({{"VEL   30000", "MAN"},
                                         {"L..   25000", "MAN"},
                                         {"QUI   20000", "MAN"},
                                         {"LLO   15000", "MAN"},
                                         {"NDE   10000", "MAN"}})));
    // The check sees the alignment: one blank less does not match.
    EXPECT_FALSE(ShowsTexts(s.game, s.game.io.window, {{120, 50, "VEL  30000", 18, Colour::White}}));
    EXPECT_EQ(s.platform.Caption(), CaptionText);
    // The Z held when the screen opened did nothing; the fresh press left with the sound.
    ASSERT_EQ(s.Effects("wav/02.wav"), 1);
    EXPECT_EQ(s.platform.SoundsOf("effect")[0].tick, 2000u);
}

// Each line is three name columns, a blank, and a seven-column score, 11 characters in all: a
// blank name leaves four leading blanks, and the two-letter name shows padded to three columns.
TEST(RankingScreen, BlankNameAndSevenDigitScoreKeepTheColumns) {
    ScreenGame s;
    s.game.catalogue.Ranking[0] = {1234567, "   ", "MAN-WIS-AIA"};
    s.game.catalogue.Ranking[1] = {99999999, "AB", "OIW"};  // too wide: its first digit is cut
    s.platform.Tap(1500, KeyZ);
    ShowRanking(s.game);

    EXPECT_TRUE(ShowsTexts(s.game, s.game.io.window,
                           RankingLines({{"    1234567", "MAN-WIS-AIA"},
                                         {" AB 9999999", "OIW"},
                                         {"QUI   20000", "MAN"},
                                         {"LLO   15000", "MAN"},
                                         {"NDE   10000", "MAN"}})));
}

namespace {
// rows holds eight strings in the order of codes, each a normal-version and a hard-version score
// with its grade.
std::vector<TextAt> RecordTexts(const std::vector<std::string>& rows, const std::string& total) {
    std::vector<TextAt> texts = {{120, 14, "- RECORD -", 12, Colour::Yellow},
                                 {14, 264, "TOTAL", 12, Colour::Cyan},
                                 {64, 264, total, 12, Colour::Yellow},
                                 {100, 290, "Z:BACK TO TITLE", 12, Colour::White}};
    const char* codes[] = {"MAN", "OIW", "CTC", "WIS", "MHG", "AIA", "OOC", "UTM"};
    for (int k = 0; k < 8; ++k) {
        texts.push_back({14, 40 + 28 * k, codes[k], 12, Colour::Green});
        texts.push_back({64, 40 + 28 * k, rows[static_cast<size_t>(k)], 12, Colour::White});
    }
    return texts;
}
// Score in eight columns and grade F padded to three inside the brackets, for the normal and the
// hard version alike.
const std::string NeverCleared = "       0(F  )/       0(F  )";
}  // namespace

TEST(RecordScreen, FreshCatalogueOnDarkBlue) {
    ScreenGame s;
    s.platform.Script("at 1000 press Z; at 1300 release Z; at 1600 tap Z");
    ShowRecords(s.game);

    EXPECT_EQ(s.game.io.window.At(2, 2), Colour::DarkBlue);
    EXPECT_EQ(s.game.io.window.At(317, 317), Colour::DarkBlue);
    EXPECT_TRUE(ShowsTexts(s.game, s.game.io.window, RecordTexts(std::vector<std::string>(8, NeverCleared), "       0"),
                           Colour::DarkBlue));
    ASSERT_EQ(s.Effects("wav/02.wav"), 1);
    EXPECT_EQ(s.platform.SoundsOf("effect")[0].tick, 1600u);
    EXPECT_TRUE(s.platform.Captions().empty());  // this screen leaves the caption alone
}

// Song 6 fills OOC's left half, song 14 its right half, and song 12 MAN's right half; the total
// 1234567 + 999 + 500 = 1236066 shows right-aligned in eight columns.
TEST(RecordScreen, GradesInsideRowsAndTheTotalCountsHardVersions) {
    ScreenGame s;
    auto& songs = s.game.catalogue.SongTable;
    songs[6].Best = 1234567, songs[6].BestRank = 6;  // OOC, AA
    songs[14].Best = 999, songs[14].BestRank = 11;   // OOC hard, MAX
    songs[12].Best = 500, songs[12].BestRank = 7;    // MAN hard, AAA
    s.platform.Tap(1500, KeyZ);
    ShowRecords(s.game);

    std::vector<std::string> rows(8, NeverCleared);
    rows[0] = "       0(F  )/     500(AAA)";
    rows[6] = " 1234567(AA )/     999(MAX)";
    EXPECT_TRUE(ShowsTexts(s.game, s.game.io.window, RecordTexts(rows, " 1236066"), Colour::DarkBlue));
}
