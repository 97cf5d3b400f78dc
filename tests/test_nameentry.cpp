#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "RecordsSupport.h"
#include "ScreenTesting.h"
#include "app/StartUp.h"
#include "screens/NameEntry.h"

using namespace screentest;

namespace {
struct EntryCase {
    const char* what;
    int32_t total;
    const char* keys;         // tapped 200 ms apart from 1550 ms
    int place;                // -1: no place, nothing drawn
    const char* name;         // the stored name
    const char* rankingLine;  // as the ranking screen shows it at its place
    int decideSounds, deleteSounds;
};

const EntryCase EntryCases[] = {
    {"one below the fifth score", 9999, "", -1, "", "", 0, 0},
    {"equal to the fifth score", 10000, "VVV", 4, "AAA", "AAA   10000", 3, 0},
    {"above the first score", 40000, "CVCVCV", 0, "BCD", "BCD   40000", 3, 0},
    {"equal to the first score", 30000, "VVV", 1, "AAA", "AAA   30000", 3, 0},
    {"X from A offers e: three blanks", 12345, "XV", 4, "   ", "      12345", 1, 0},
    {"C from e offers A", 12345, "XCVXV", 4, "A  ", "A     12345", 2, 0},
    {"the next position offers K again", 12345, "CCCCCCCCCCVVV", 4, "KKK", "KKK   12345", 3, 0},
    {"stepping back onto B keeps it", 12345, "VCVZXXV", 4, "AB ", "AB    12345", 3, 1},
    {"Z at the first position is silent", 12345, "ZXV", 4, "   ", "      12345", 1, 0},
    {"V on < steps back and keeps A", 12345, "VXXVCV", 4, "A  ", "A     12345", 2, 1},
    {"V on < at the first position is silent", 12345, "XXVCV", 4, "   ", "      12345", 1, 0},
};

std::array<RankingEntry, 5> DefaultRanking() {
    return {{{30000, "VEL", "MAN"},
             {25000, "L..", "MAN"},
             {20000, "QUI", "MAN"},
             {15000, "LLO", "MAN"},
             {10000, "NDE", "MAN"}}};
}
void PrintTo(const EntryCase& c, std::ostream* os) {
    *os << c.what;
}
}  // namespace

class NameEntryCases : public testing::TestWithParam<EntryCase> {};

TEST_P(NameEntryCases, StoresTheNameAtItsPlace) {
    const EntryCase& c = GetParam();
    ScreenGame s;
    s.game.TotalScore = c.total;
    s.game.PlayedList = "-MAN-WIS-AIA";
    const uint32_t end = s.TapKeys(1550, c.keys);
    s.platform.Tap(end + 500, KeyZ);  // leaves the ranking screen
    EnterName(s.game);

    std::array<RankingEntry, 5> expected = DefaultRanking();
    if (c.place >= 0) {
        for (int i = 3; i >= c.place; --i) expected[i + 1] = expected[i];
        expected[c.place] = {c.total, c.name, "MAN-WIS-AIA"};
    }
    for (int k = 0; k < 5; ++k) {
        const RankingEntry& line = s.game.catalogue.Ranking[k];
        EXPECT_EQ(line.Score, expected[k].Score) << "line " << k;
        EXPECT_EQ(line.Name, expected[k].Name) << "line " << k;
        EXPECT_EQ(line.PlayedList, expected[k].PlayedList) << "line " << k;
    }
    EXPECT_EQ(s.Effects("wav/03.wav"), c.deleteSounds);
    if (c.place < 0) {
        EXPECT_EQ(s.platform.Now(), 1000u);  // returned at once
        EXPECT_EQ(s.platform.PresentCount(), 0);
        EXPECT_FALSE(HasColour(s.game.io.window, 0, 0, 319, 319, Colour::Cyan));
    } else {
        EXPECT_EQ(s.Effects("wav/02.wav"), c.decideSounds + 1);  // + leaving the ranking screen
        EXPECT_TRUE(ShowsTexts(s.game, s.game.io.window, {{120, 50 + 50 * c.place, c.rankingLine, 18, Colour::White}}));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, NameEntryCases, testing::ValuesIn(EntryCases),
                         [](const testing::TestParamInfo<EntryCase>& info) {
                             return "case" + std::to_string(info.index);
                         });

TEST(NameEntry, ScreenFieldAndMarkerUnderTheEditedPosition) {
    ScreenGame s;
    s.game.TotalScore = 22000;
    s.TapKeys(1550, "VC");  // A taken; B offered at the second position
    RunUntilClosed(s.platform, 2050, [&] { EnterName(s.game); });

    EXPECT_TRUE(ShowsTexts(s.game, s.game.io.window,
                           {{90, 30, "NAME ENTRY", 20, Colour::Cyan},
                            {70, 100, "3RD", 24, Colour::Green},
                            {130, 100, "  22000", 24, Colour::White},
                            {40, 270, "X OR C:SELECT V:DECIDE", 14, Colour::Yellow},
                            {130, 150, "AB ", 32, Colour::White},
                            {130, 154, " _ ", 32, Colour::Cyan}}));
    // Closed during the entry, the place is kept under the characters taken so far (B is
    // only on offer), and the lines below it have moved down.
    EXPECT_EQ(s.game.catalogue.Ranking[2].Score, 22000);
    EXPECT_EQ(s.game.catalogue.Ranking[2].Name, "A  ");
    EXPECT_EQ(s.game.catalogue.Ranking[3].Name, "QUI");
    EXPECT_EQ(s.game.catalogue.Ranking[4].Name, "LLO");
}

TEST(NameEntry, TheGameClosedDuringTheEntrySavesThePlaceUnderTheCharactersTaken) {
    const struct {
        const char* keys;  // tapped 200 ms apart from 1550 ms; closed 100 ms after the last
        const char* name;
    } cases[] = {
        {"", "   "},       // nothing taken: three blanks, as ending the entry at once gives
        {"C", "   "},      // B on offer, not taken
        {"V", "A  "},      // A taken
        {"VCV", "AB "},    // A and B taken
        {"VCVZ", "AB "},   // stepped back onto B, which stays until replaced
        {"VCVZZ", "A  "},  // stepped back twice
        {"VCVV", "ABB"},   // the third character ends the entry: closed on the ranking screen
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        ScreenGame s;
        StartUp(s.game);  // the close box saves, as in the game
        s.game.TotalScore = 26000;
        s.game.PlayedList = "-MAN-WIS";
        const uint32_t end = s.TapKeys(1550, c.keys);
        RunUntilClosed(s.platform, end + 100, [&] { EnterName(s.game); });
        const Catalogue saved = RecordsSavedIn(s.app.Data());
        EXPECT_EQ(saved.Ranking[1].Score, 26000);
        EXPECT_EQ(saved.Ranking[1].Name, c.name);
        EXPECT_EQ(saved.Ranking[1].PlayedList, "MAN-WIS");
        EXPECT_EQ(saved.Ranking[0].Name, "VEL");
        EXPECT_EQ(saved.Ranking[2].Name, "L..");
        EXPECT_EQ(saved.Ranking[4].Name, "LLO");
    }
}

TEST(NameEntry, KeysHeldAtOpeningAreIgnoredAndHoldingCMovesAboutTenCharacters) {
    ScreenGame s;
    s.game.TotalScore = 50000;
    // V and C still held from the ending; then C held for one second.
    s.platform.Script(
        "at 1000 press V; at 1000 press C; at 1300 release V; at 1300 release C;"
        "at 1500 press C; at 2500 release C");
    const uint32_t end = s.TapKeys(2800, "VVV");
    s.platform.Tap(end + 500, KeyZ);
    EnterName(s.game);

    const std::string name = s.game.catalogue.Ranking[0].Name;
    ASSERT_EQ(name.size(), 3u);
    EXPECT_NEAR(name[0] - 'A', 10, 1) << name;
    EXPECT_EQ(name, std::string(3, name[0]));
}
