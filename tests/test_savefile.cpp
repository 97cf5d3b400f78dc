/*
 * Writes and reads the save file: five hall-of-fame lines then one line per song slot, 45 in all,
 * each line hex-encoded with its own key and ended by CR LF. The tests go through SaveText and
 * LoadSaveText for the text itself, and through WriteSaveData and LoadSaveData for the file on
 * disk. Together they cover the field widths and the unlock letter, and how a damaged line resets
 * only its own record. They also check that reading stops early in an oversized file, and that a
 * failed or disturbed write leaves the old file and the surrounding folder as they were.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <vector>

#include "RecordsSupport.h"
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

// Any text after the last CR LF is not returned and fails the expectation, so the helper also
// checks that the whole text ends in a line end.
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

// Tables that differ from the defaults in every field the file keeps.
Catalogue Played() {
    // Song slots from CatalogueSongs up are included, so a test can see whether a load touches
    // them.
    Catalogue c = Defaults();
    const char* names[] = {"A  ", " B ", "   ", "XYZ", "Q.!"};
    for (int k = 0; k < RankingPlaces; ++k) {
        // Scores fall by 1234567 per place, from 9999999 down to 5061731, all within the
        // seven-digit field.
        c.Ranking[k].Score = 9999999 - 1234567 * k;
        c.Ranking[k].Name = names[k];
        c.Ranking[k].PlayedList = k == 3 ? "" : "MAN-WIS-AIA-UTM";
    }
    for (int i = 0; i < SongSlots; ++i) {
        // The largest is 39 * 24681 = 962559; grades cycle 0..11, and every third song is
        // unlocked.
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
    // 5 ranking lines plus one for each of the 40 slots.
    ASSERT_EQ(lines.size(), 45u);
    for (const std::string& line : lines)
        EXPECT_EQ(line.find_first_not_of("0123456789ABCDEF"), std::string::npos) << line;
    // 26 hex digits hold 13 characters: a seven-column score, a three-letter name and a
    // three-letter played list.
    EXPECT_EQ(lines[0].size(), 26u);
    EXPECT_EQ(DecodeLine(lines[0], RankingLineKey(0)), "  30000VELMAN");
    EXPECT_EQ(DecodeLine(lines[4], RankingLineKey(4)), "  10000NDEMAN");
    for (int i = 0; i < SongSlots; ++i) EXPECT_EQ(lines[5 + i].size(), 18u) << i;
    // Nine characters: the score in seven columns, a grade digit, and Y for an unlocked song.
    EXPECT_EQ(DecodeLine(lines[5], SongLineKey(0)), "      00Y");
    const std::string locked = DecodeLine(lines[6], SongLineKey(1));
    EXPECT_EQ(locked.substr(0, 8), "      00");
    // A locked song gets a random capital other than Y.
    EXPECT_NE(std::string("ABCDEFGHIJKLMNOPQRSTUVWXZ").find(locked[8]), std::string::npos) << locked;
}

TEST(SaveFile, LineKeysStayInRangeAndDiffer) {
    for (int k = 0; k < RankingPlaces; ++k)
        for (int m = k + 1; m < RankingPlaces; ++m) EXPECT_NE(RankingLineKey(k), RankingLineKey(m));
    EXPECT_NE(SongLineKey(0), SongLineKey(1));
    EXPECT_EQ(DecodeLine(EncodeLine("  12345ABCMAN-OIW", 0xA5), 0xA5), "  12345ABCMAN-OIW");
    // A byte equal to its key encodes as 00.
    EXPECT_EQ(EncodeLine("A", 0x41), "00");
    // Pairs are read as far as they are hexadecimal; an odd last digit stands alone.
    EXPECT_EQ(DecodeLine("4G", 0), std::string(1, '\x04'));
    EXPECT_EQ(DecodeLine("G4", 0), std::string(1, '\0'));
    EXPECT_EQ(DecodeLine("414", 0), std::string("A\x04"));
    // Lower-case digits are read too: 4a is 0x4A.
    EXPECT_EQ(DecodeLine("4a", 0), "J");
}

TEST(SaveFile, ScoreFieldWidth) {
    Catalogue c = Defaults();
    c.SongTable[0].Best = 0;
    c.SongTable[1].Best = 1234567;
    c.SongTable[2].Best = 123456789;  // beyond the field: kept at 9999999
    std::mt19937 random(3);
    const std::vector<std::string> lines = Lines(SaveText(c, random));
    // A zero score is written as six blanks and a 0.
    EXPECT_EQ(DecodeLine(lines[5], SongLineKey(0)).substr(0, 7), "      0");
    EXPECT_EQ(DecodeLine(lines[6], SongLineKey(1)).substr(0, 7), "1234567");
    EXPECT_EQ(DecodeLine(lines[7], SongLineKey(2)).substr(0, 7), "9999999");
}

TEST(SaveFile, LockedSongsGetNewLettersEachWriting) {
    std::mt19937 random(11);
    const Catalogue played = Played();
    const std::string first = SaveText(played, random);
    const std::string second = SaveText(played, random);
    // The generator moves on between writings, so the locked songs' letters change while every
    // record reads back the same.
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
    // Score 4321 and grade 5 with a lower-case y: the song stays locked but its score and grade
    // are kept.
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
    // The grade character a reads as 10.
    EXPECT_EQ(c.SongTable[9].BestRank, 10);
    EXPECT_EQ(c.SongTable[9].Unlocked, 0);
}

TEST(SaveFile, EachDamagedLineGivesItsRecordTheDefault) {
    std::mt19937 random(9);
    const Catalogue played = Played();
    const Catalogue defaults = Defaults();
    const std::vector<std::string> good = Lines(SaveText(played, random));
    auto replaced = [&](int index, const std::string& stored) {
        std::vector<std::string> lines = good;
        lines[index] = stored;
        return JoinLines(lines);
    };
    struct Case {
        const char* what;
        std::string content;
        int damagedLines;
        std::vector<int> defaultSongs;  // songs 0..15 that read as their defaults
        std::vector<int> keptSongs;     // songs 16..39 that keep what they held
        // The hall of fame by where each place comes from: the file's place k, or -1 - k
        // for the default place k.
        std::array<int, RankingPlaces> ranking = {0, 1, 2, 3, 4};
    };
    std::vector<int> allSongs(CatalogueSongs), allExtraSongs;
    for (int i = 0; i < CatalogueSongs; ++i) allSongs[i] = i;
    for (int i = CatalogueSongs; i < SongSlots; ++i) allExtraSongs.push_back(i);
    std::vector<int> songsFrom15 = {15};
    const Case cases[] = {
        {"cut after 44 lines", JoinLines({good.begin(), good.begin() + 44}), 1, {}, {39}},
        {"empty file", "", 45, allSongs, allExtraSongs, {-1, -2, -3, -4, -5}},
        {"score not a number",
         replaced(2, EncodeLine("  1x000ABCMAN", RankingLineKey(2))),
         1,
         {},
         {},
         {0, 1, 3, 4, -3}},
        {"empty score", replaced(7, ""), 1, {2}, {}},
        {"grade above 11", replaced(44, EncodeLine("    100CY", SongLineKey(39))), 1, {}, {39}},
        {"not hexadecimal", replaced(10, "ZZ"), 1, {5}, {}},
        {"cut in the middle of a line", JoinLines({good.begin(), good.begin() + 20}) + good[20].substr(0, 12), 25,
         songsFrom15, allExtraSongs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Records 16..39 start out different from both the defaults and the file.
        Catalogue read = played;
        SongInfo marker;
        marker.Best = -7;
        for (int i = CatalogueSongs; i < SongSlots; ++i) read.SongTable[i] = marker;
        // LoadSaveText returns how many lines it could not use.
        EXPECT_EQ(LoadSaveText(read, c.content), c.damagedLines);

        Catalogue expected = played;
        for (int i : c.defaultSongs) expected.SongTable[i] = defaults.SongTable[i];
        for (int i : c.keptSongs) expected.SongTable[i] = marker;
        for (int k = 0; k < RankingPlaces; ++k)
            expected.Ranking[k] =
                c.ranking[k] >= 0 ? played.Ranking[c.ranking[k]] : defaults.Ranking[-1 - c.ranking[k]];
        ExpectSameRecords(read, expected);
        // The title is not in the file, so every load leaves the default title in place.
        EXPECT_EQ(read.SongTable[0].Title, defaults.SongTable[0].Title);
    }
}

TEST(SaveFile, NamesAreWrittenBackByteForByte) {
    // Names as a changed digit can leave them: bytes above 127, whole characters or not.
    for (const std::string name : {"\xC3\xA9X", "X\xC3\xA9", "\xE3\x81\x82", "\x80\xFF\x80"}) {
        SCOPED_TRACE(name);
        std::mt19937 random(6);
        std::vector<std::string> lines = Lines(SaveText(Played(), random));
        // Every name here is three bytes, so it fills the name field exactly and the played list
        // after it reads as MAN-WIS.
        const std::string plain = "  12345" + name + "MAN-WIS";
        lines[1] = EncodeLine(plain, RankingLineKey(1));
        Catalogue c = Defaults();
        LoadSaveText(c, JoinLines(lines));
        EXPECT_EQ(c.Ranking[1].Name, name);
        EXPECT_EQ(c.Ranking[1].PlayedList, "MAN-WIS");

        const std::vector<std::string> written = Lines(SaveText(c, random));
        // Writing the record again must give the same bytes as the line it was read from.
        EXPECT_EQ(DecodeLine(written[1], RankingLineKey(1)), plain);
        Catalogue again = Defaults();
        LoadSaveText(again, JoinLines(written));
        ExpectSameRecords(again, c);
    }
}

TEST(SaveFile, HugeFilesAreReadOnlyAsFarAsAValidOneGoes) {
    std::mt19937 random(8);
    const Catalogue played = Played();
    const std::string valid = SaveText(played, random);
    std::vector<std::string> longLines = Lines(valid);
    // 5000 extra zero digits make the first line longer than a whole valid file.
    longLines[0] += std::string(5000, '0');  // a first line longer than any valid file
    constexpr uintmax_t HundredMegabytes = 100u << 20;
    const struct {
        const char* what;
        std::string start;
        uintmax_t size;
        bool recordsRead;
    } cases[] = {
        {"100 MB of zero bytes", "", HundredMegabytes, false},
        {"a valid file followed by 100 MB", valid, HundredMegabytes, true},
        {"a valid file with a first line too long", JoinLines(longLines), 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempAppFolder folder;
        // A size of 0 makes the file just its start text.
        MakeSparseFile(folder.Data() + SaveFileName, c.start, std::max<uintmax_t>(c.size, c.start.size()));
        Catalogue read = Defaults();
        const long long bytesBefore = BytesReadSoFar();
        LoadSaveData(read, folder.Data());
        const long long bytesRead = BytesReadSoFar() - bytesBefore;
        // Whether or not the records are read, the load reads no more than 8192 bytes of the file.
        EXPECT_LE(bytesRead, 8192);
        ExpectSameRecords(read, c.recordsRead ? played : Defaults());
    }
}

TEST(SaveFile, TrailingLinesAndLoneLineFeedsAreRead) {
    std::mt19937 random(2);
    const Catalogue played = Played();
    // Lines after the 45th are ignored.
    std::string content = SaveText(played, random) + "garbage\r\nmore\r\n";
    Catalogue c = Defaults();
    LoadSaveText(c, content);
    ExpectSameRecords(c, played);

    std::string unixContent;
    for (char ch : SaveText(played, random))
        if (ch != '\r') unixContent += ch;
    // Without CR the lines end in a lone LF, and the last line has no line end at all.
    unixContent.pop_back();  // and no line end after the last line
    Catalogue d = Defaults();
    LoadSaveText(d, unixContent);
    ExpectSameRecords(d, played);
}

TEST(SaveFile, FailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
    // The names in the data folder other than the save file itself.
    const auto others = [](const TempAppFolder& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.Data()))
            if (entry.path().filename() != SaveFileName) names.push_back(entry.path().filename().string());
        return names;
    };
    const struct {
        const char* what;
        std::function<bool(const TempAppFolder&, std::mt19937&)> write;
    } cases[] = {
        {"the disk takes no more than a few bytes",
         [](const TempAppFolder& folder, std::mt19937& random) {
             // A file size limit makes write() fail part-way, as a full disk does.
             rlimit old{};
             getrlimit(RLIMIT_FSIZE, &old);
             rlimit small = old;
             small.rlim_cur = 100;
             // Past the size limit the process gets SIGXFSZ, which would end it; ignored, the
             // write fails with an error instead. The old limit and handler are put back before
             // returning.
             const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
             setrlimit(RLIMIT_FSIZE, &small);
             const bool written = WriteSaveData(Defaults(), folder.Data(), random);
             setrlimit(RLIMIT_FSIZE, &old);
             std::signal(SIGXFSZ, oldHandler);
             return written;
         }},
        {"the data folder is gone",
         [](const TempAppFolder& folder, std::mt19937& random) {
             return WriteSaveData(Defaults(), folder.Data() + "missing/", random);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempAppFolder folder;
        std::mt19937 random(4);
        ASSERT_TRUE(WriteSaveData(Played(), folder.Data(), random));
        const std::string old = ReadFile(folder.Data() + SaveFileName);
        EXPECT_FALSE(c.write(folder, random));
        EXPECT_EQ(ReadFile(folder.Data() + SaveFileName), old);
        // Neither a temporary file nor anything else is left next to the save file.
        EXPECT_TRUE(others(folder).empty()) << others(folder).front();
    }

    // A folder in the save file's place is not replaced.
    TempAppFolder folder;
    // A directory with something in it stands where the save file would go.
    fs::create_directories(folder.Data() + SaveFileName + "/in-the-way");
    std::mt19937 random(5);
    EXPECT_FALSE(WriteSaveData(Played(), folder.Data(), random));
    EXPECT_TRUE(fs::is_directory(folder.Data() + SaveFileName + "/in-the-way"));
    EXPECT_TRUE(others(folder).empty());
}

TEST(SaveFile, WhatLiesUnderTheOldTemporaryNameIsLeftAlone) {
    // What an older writer killed half-way could leave, or someone could put, under the
    // fixed name "savedata.dat.tmp": each write now makes a new file of its own.
    const struct {
        const char* what;
        std::function<void(const std::string& temporary, const std::string& outside)> make;
    } cases[] = {
        {"a longer half-written file",
         [](const std::string& temporary, const std::string&) {
             std::ofstream(temporary, std::ios::binary) << std::string(5000, 'F');
         }},
        {"a read-only empty file",
         [](const std::string& temporary, const std::string&) {
             std::ofstream(temporary, std::ios::binary).close();
             fs::permissions(temporary, fs::perms::owner_read);
         }},
        {"a link to another file",
         [](const std::string& temporary, const std::string& outside) { fs::create_symlink(outside, temporary); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempAppFolder folder;
        const std::string temporary = folder.Data() + SaveFileName + ".tmp";
        const std::string outside = folder.Path() + "other.txt";
        std::ofstream(outside, std::ios::binary) << "keep me";
        c.make(temporary, outside);
        // Records what kind of entry was planted, a link included, to check it is still that kind
        // after the write.
        const auto planted = fs::symlink_status(temporary).type();
        std::mt19937 random(12);
        ASSERT_TRUE(WriteSaveData(Played(), folder.Data(), random));
        // The write succeeds without replacing, following or deleting what lies under the old
        // name, and the linked file keeps its text.
        EXPECT_EQ(fs::symlink_status(temporary).type(), planted);
        EXPECT_EQ(ReadFile(outside), "keep me");
        Catalogue read = Defaults();
        LoadSaveData(read, folder.Data());
        ExpectSameRecords(read, Played());
    }
}

TEST(SaveFile, ExistenceProbe) {
    TempAppFolder folder;
    EXPECT_FALSE(SaveFileExists(folder.Data() + SaveFileName));
    EXPECT_FALSE(SaveFileExists(folder.Data()));
    folder.WriteData(SaveFileName, "x");
    EXPECT_TRUE(SaveFileExists(folder.Data() + SaveFileName));

    Catalogue c = Played();
    // With no folder the ranking and songs 0..15 return to their defaults, while the slots from
    // CatalogueSongs up keep what they held.
    LoadSaveData(c, folder.Path() + "nowhere/");
    ExpectSameRecords(c, [] {
        Catalogue expected = Defaults();
        Catalogue played = Played();
        for (int i = CatalogueSongs; i < SongSlots; ++i) expected.SongTable[i] = played.SongTable[i];
        return expected;
    }());
}
