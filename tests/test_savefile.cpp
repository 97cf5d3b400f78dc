#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "TestSupport.h"
#include "records/Catalogue.h"
#include "records/SaveFile.h"

namespace {

Catalogue Defaults() {
    Catalogue c;
    InitSongTable(c);
    InitRanking(c);
    return c;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Lines(const std::string& content) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = content.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(content.substr(start, end - start));
    EXPECT_EQ(start, content.size()) << "every line ends in CR LF";
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string content;
    for (const std::string& line : lines) content += line + "\r\n";
    return content;
}

void ExpectSameRecords(const Catalogue& a, const Catalogue& b) {
    for (int k = 0; k < RankingPlaces; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(a.Ranking[k].Score, b.Ranking[k].Score);
        EXPECT_EQ(a.Ranking[k].Name, b.Ranking[k].Name);
        EXPECT_EQ(a.Ranking[k].PlayedList, b.Ranking[k].PlayedList);
    }
    for (int i = 0; i < SongSlots; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a.SongTable[i].Best, b.SongTable[i].Best);
        EXPECT_EQ(a.SongTable[i].BestRank, b.SongTable[i].BestRank);
        EXPECT_EQ(a.SongTable[i].Unlocked, b.SongTable[i].Unlocked);
    }
}

// Tables that differ from the defaults in every field the file keeps.
Catalogue Played() {
    Catalogue c = Defaults();
    const char* names[] = {"A  ", " B ", "   ", "XYZ", "Q.!"};
    for (int k = 0; k < RankingPlaces; ++k) {
        c.Ranking[k].Score = 9999999 - 1234567 * k;
        c.Ranking[k].Name = names[k];
        c.Ranking[k].PlayedList = k == 3 ? "" : "MAN-WIS-AIA-UTM";
    }
    for (int i = 0; i < SongSlots; ++i) {
        c.SongTable[i].Best = i * 24681;
        c.SongTable[i].BestRank = static_cast<int16_t>(i % 12);
        c.SongTable[i].Unlocked = static_cast<int16_t>(i % 3 == 0);
    }
    return c;
}

}  // namespace

TEST(SaveFile, WriteThenReadRestoresEveryField) {
    TempAppFolder folder;
    std::mt19937 random(1);
    const Catalogue played = Played();
    ASSERT_TRUE(WriteSaveData(played, folder.Data(), random));
    ASSERT_TRUE(SaveFileExists(folder.Data() + SaveFileName));

    Catalogue read = Defaults();
    LoadSaveData(read, folder.Data());
    ExpectSameRecords(read, played);
    EXPECT_FALSE(fs::exists(folder.Data() + SaveFileName + ".tmp"));
}

TEST(SaveFile, FormatOfTheDefaultFile) {
    std::mt19937 random(7);
    const std::vector<std::string> lines = Lines(SaveText(Defaults(), random));
    ASSERT_EQ(lines.size(), 45u);
    for (const std::string& line : lines)
        EXPECT_EQ(line.find_first_not_of("0123456789ABCDEF"), std::string::npos) << line;
    EXPECT_EQ(lines[0].size(), 26u);
    EXPECT_EQ(DecodeLine(lines[0], RankingLineKey(0)), "  30000VELMAN");
    EXPECT_EQ(DecodeLine(lines[4], RankingLineKey(4)), "  10000NDEMAN");
    for (int i = 0; i < SongSlots; ++i) EXPECT_EQ(lines[5 + i].size(), 18u) << i;
    EXPECT_EQ(DecodeLine(lines[5], SongLineKey(0)), "      00Y");
    const std::string locked = DecodeLine(lines[6], SongLineKey(1));
    EXPECT_EQ(locked.substr(0, 8), "      00");
    EXPECT_NE(std::string("ABCDEFGHIJKLMNOPQRSTUVWXZ").find(locked[8]), std::string::npos) << locked;
}

TEST(SaveFile, LineKeysStayInRangeAndDiffer) {
    for (int k = 0; k < RankingPlaces; ++k)
        for (int m = k + 1; m < RankingPlaces; ++m) EXPECT_NE(RankingLineKey(k), RankingLineKey(m));
    EXPECT_NE(SongLineKey(0), SongLineKey(1));
    EXPECT_EQ(DecodeLine(EncodeLine("  12345ABCMAN-OIW", 0xA5), 0xA5), "  12345ABCMAN-OIW");
    EXPECT_EQ(EncodeLine("A", 0x41), "00");
    // Pairs are read as far as they are hexadecimal; an odd last digit stands alone.
    EXPECT_EQ(DecodeLine("4G", 0), std::string(1, '\x04'));
    EXPECT_EQ(DecodeLine("G4", 0), std::string(1, '\0'));
    EXPECT_EQ(DecodeLine("414", 0), std::string("A\x04"));
    EXPECT_EQ(DecodeLine("4a", 0), "J");
}

TEST(SaveFile, ScoreFieldWidth) {
    Catalogue c = Defaults();
    c.SongTable[0].Best = 0;
    c.SongTable[1].Best = 1234567;
    c.SongTable[2].Best = 123456789;  // beyond the field: kept at 9999999
    std::mt19937 random(3);
    const std::vector<std::string> lines = Lines(SaveText(c, random));
    EXPECT_EQ(DecodeLine(lines[5], SongLineKey(0)).substr(0, 7), "      0");
    EXPECT_EQ(DecodeLine(lines[6], SongLineKey(1)).substr(0, 7), "1234567");
    EXPECT_EQ(DecodeLine(lines[7], SongLineKey(2)).substr(0, 7), "9999999");
}

TEST(SaveFile, LockedSongsGetNewLettersEachWriting) {
    std::mt19937 random(11);
    const Catalogue played = Played();
    const std::string first = SaveText(played, random);
    const std::string second = SaveText(played, random);
    EXPECT_NE(first, second);
    Catalogue a = Defaults(), b = Defaults();
    LoadSaveText(a, first);
    LoadSaveText(b, second);
    ExpectSameRecords(a, played);
    ExpectSameRecords(b, played);
}

TEST(SaveFile, OnlyACapitalYUnlocks) {
    std::mt19937 random(5);
    std::vector<std::string> lines = Lines(SaveText(Played(), random));
    lines[5 + 3] = EncodeLine(
        "   4321"
        "5y",
        SongLineKey(3));
    lines[5 + 6] = EncodeLine(
        "   4321"
        "5Y",
        SongLineKey(6));
    lines[5 + 9] = EncodeLine(
        "   4321"
        "a",
        SongLineKey(9));  // no ninth character, lower-case grade
    Catalogue c = Defaults();
    LoadSaveText(c, JoinLines(lines));
    EXPECT_EQ(c.SongTable[3].Unlocked, 0);
    EXPECT_EQ(c.SongTable[3].Best, 4321);
    EXPECT_EQ(c.SongTable[3].BestRank, 5);
    EXPECT_EQ(c.SongTable[6].Unlocked, 1);
    EXPECT_EQ(c.SongTable[9].BestRank, 10);
    EXPECT_EQ(c.SongTable[9].Unlocked, 0);
}

TEST(SaveFile, DamageRestoresTheDefaults) {
    std::mt19937 random(9);
    const Catalogue played = Played();
    const std::vector<std::string> good = Lines(SaveText(played, random));
    auto replaced = [&](int index, const std::string& plain, uint8_t key) {
        std::vector<std::string> lines = good;
        lines[index] = EncodeLine(plain, key);
        return JoinLines(lines);
    };
    struct Case {
        const char* what;
        std::string content;
    } cases[] = {
        {"cut after 44 lines", JoinLines({good.begin(), good.begin() + 44})},
        {"empty file", ""},
        {"score not a number", replaced(2, "  1x000ABCMAN", RankingLineKey(2))},
        {"empty score", replaced(7, "", SongLineKey(2))},
        {"grade above 11", replaced(44, "    100CY", SongLineKey(39))},
        {"not hexadecimal",
         [&] {
             std::vector<std::string> lines = good;
             lines[10] = "ZZ";
             return JoinLines(lines);
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Catalogue read = played;
        LoadSaveText(read, c.content);
        Catalogue expected = Defaults();
        for (int i = CatalogueSongs; i < SongSlots; ++i) expected.SongTable[i] = read.SongTable[i];
        ExpectSameRecords(read, expected);
        EXPECT_EQ(read.SongTable[0].Title, expected.SongTable[0].Title);
    }
}

TEST(SaveFile, TrailingLinesAndLoneLineFeedsAreRead) {
    std::mt19937 random(2);
    const Catalogue played = Played();
    std::string content = SaveText(played, random) + "garbage\r\nmore\r\n";
    Catalogue c = Defaults();
    LoadSaveText(c, content);
    ExpectSameRecords(c, played);

    std::string unixContent;
    for (char ch : SaveText(played, random))
        if (ch != '\r') unixContent += ch;
    unixContent.pop_back();  // and no line end after the last line
    Catalogue d = Defaults();
    LoadSaveText(d, unixContent);
    ExpectSameRecords(d, played);
}

TEST(SaveFile, FailedWriteKeepsTheOldFile) {
    TempAppFolder folder;
    std::mt19937 random(4);
    ASSERT_TRUE(WriteSaveData(Played(), folder.Data(), random));
    const std::string old = ReadFile(folder.Data() + SaveFileName);

    // A folder where the temporary file would go makes the write fail.
    fs::create_directories(folder.Data() + SaveFileName + ".tmp/in-the-way");
    EXPECT_FALSE(WriteSaveData(Defaults(), folder.Data(), random));
    EXPECT_EQ(ReadFile(folder.Data() + SaveFileName), old);

    EXPECT_FALSE(WriteSaveData(Defaults(), folder.Data() + "missing/", random));
}

TEST(SaveFile, ExistenceProbe) {
    TempAppFolder folder;
    EXPECT_FALSE(SaveFileExists(folder.Data() + SaveFileName));
    EXPECT_FALSE(SaveFileExists(folder.Data()));
    folder.WriteData(SaveFileName, "x");
    EXPECT_TRUE(SaveFileExists(folder.Data() + SaveFileName));

    Catalogue c = Played();
    LoadSaveData(c, folder.Path() + "nowhere/");
    ExpectSameRecords(c, [] {
        Catalogue expected = Defaults();
        Catalogue played = Played();
        for (int i = CatalogueSongs; i < SongSlots; ++i) expected.SongTable[i] = played.SongTable[i];
        return expected;
    }());
}
