/*
 * Checks how charts are read and written. ParseChartText turns the header lines and body fields
 * into steps and tempo entries, and the scrambler and Shift-JIS codec round-trip scrambled files.
 * LoadChart either loads a chart into the game or refuses it with one warning, keeping the
 * previous chart and never writing into the data folder; an inotify watch proves the last point
 * even for a file created and deleted again. The built chart tool is run as a shell command and
 * judged by its exit status and output.
 */
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>

#include "Game.h"
#include "TestSupport.h"
#include "chart/ChartLoader.h"
#include "chart/ChartScrambler.h"
#include "chart/ChartText.h"
#include "chart/FieldReader.h"
#include "headless/HeadlessPlatform.h"
#include "play/StepClock.h"

namespace {

// Five header lines (title, music file, background and two empty ones), so a body appended after
// it starts at the first body field.
const std::string Header = "My Song\r\nsong.mid\r\nback.png\r\n\r\n\r\n";

// The steps of a parsed chart as lane digits, e.g. "10203".
std::string StepsOf(const LoadedChart& chart) {
    std::string steps;
    // Each step holds its lane number, 0 for an empty step, so adding it to '0' gives one digit
    // per step.
    for (int i = 0; i < chart.TotalSteps; ++i) steps += static_cast<char>('0' + chart.NoteSteps[i]);
    return steps;
}

// The tempo entries as "step:tempo" pairs joined by blanks.
std::string TempoOf(const LoadedChart& chart) {
    std::string tempo;
    // The tempo arrays are zero past the last entry, so the first zero tempo ends the list; a real
    // zero tempo is refused at load and never reaches here.
    for (int j = 0; j < ChartArraySize && chart.TempoValues[j] != 0; ++j)
        tempo += (j ? " " : "") + std::to_string(chart.TempoSteps[j]) + ":" + std::to_string(chart.TempoValues[j]);
    return tempo;
}

std::string ScrambledFile(const std::string& plainUtf8, uint8_t seed = 0x5A) {
    // Encodes the UTF-8 text as Shift-JIS, scrambles it with the seed and ends the line with CRLF,
    // as a scrambled chart file holds it; the dereference assumes the text has a Shift-JIS form.
    return ScrambleChart(*EncodeShiftJis(plainUtf8), seed) + "\r\n";
}

// Tells whether anything in a folder was created, changed, moved or deleted, even a file
// that came and went again.
class FolderWatch {
public:
    // IN_NONBLOCK makes read return at once when nothing is queued, so SawWrites can drain the
    // queue without waiting. The mask covers creation, change, deletion, renames both ways and
    // attribute changes.
    explicit FolderWatch(const std::string& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        inotify_add_watch(fd_, folder.c_str(),
                          IN_CREATE | IN_MODIFY | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB);
    }
    ~FolderWatch() { close(fd_); }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Whether anything was written since the last call.
    bool SawWrites() {
        // Aligned for inotify_event because the kernel writes whole event records into the buffer.
        alignas(inotify_event) char buffer[4096];
        bool saw = false;
        while (read(fd_, buffer, sizeof buffer) > 0) saw = true;
        return saw;
    }

private:
    // The inotify descriptor, closed in the destructor; copying is deleted so it is closed only
    // once.
    int fd_;
};

}  // namespace

// Body fields are separated by commas and line ends. In a field, Z X C V B in either case are
// lanes 1 to 5, any other character is an empty step, and a field of digits alone starts a
// "step,tempo" entry. For example "0,150" then "Z...X" gives the tempo 0:150 and the steps 1 0 0 0
// 2. Halves round to even, so 150.5 gives 150 and 151.5 gives 152, and "-1.5e1" is step -15.
TEST(ChartText, BodyFieldsGiveStepsAndTempoEntries) {
    struct Case {
        const char* body;
        const char* steps;
        const char* tempo;
    } cases[] = {
        {"0,150\r\nZ...X\r\n", "10002", "0:150"},
        {"0,150\r\nzxcvb,ZXCVB\r\n", "1234512345", "0:150"},
        {"0,150\r\nZ Z\r\n", "101", "0:150"},
        {"0,150\r\n   Z.X\r\n", "102", "0:150"},                    // leading blanks are skipped
        {"0,150\r\n   \r\n\r\nZ\r\n", "1", "0:150"},                // blank and empty lines add nothing
        {"0,150\r\n\"Z,X\"junk,C\r\n", "1023", "0:150"},            // a quoted field keeps its comma
        {"0000,150\r\nZ\r\n", "1", "0:150"},                        // digits alone are a tempo entry
        {"0,150.5\r\nZ\r\n151.5,151.5\r\n", "1", "0:150 152:152"},  // halves to even
        {"0,  120abc\r\nZ\r\n", "1", "0:120"},                      // the tempo is the number at its start
        {"0,150\r\nZあX\r\n", "102", "0:150"},                      // a double-byte character is one step
        {"-1.5e1,150\r\nZ\r\n 2 ,90\r\n", "1", "-15:150 2:90"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        auto chart = std::make_unique<LoadedChart>();
        ASSERT_EQ(ParseChartText(Header + c.body, *chart), ChartFault::None);
        EXPECT_EQ(StepsOf(*chart), c.steps);
        EXPECT_EQ(TempoOf(*chart), c.tempo);
        const std::string steps = c.steps;
        // The note count is the number of non-empty steps, e.g. "10002" has 2.
        EXPECT_EQ(chart->NoteCount, std::count_if(steps.begin(), steps.end(), [](char s) { return s != '0'; }));
    }
}

TEST(ChartText, HeaderFieldsAndCaption) {
    auto chart = std::make_unique<LoadedChart>();
    // The quoted title keeps its comma and drops the text after its closing quote, the empty third
    // line leaves no background, and the caption is the title followed by one blank.
    ASSERT_EQ(ParseChartText("\"Hello, World\" tail\r\nm.mp3\r\n\r\nobj.png\r\nextra\r\n0,100\r\nZ\r\n", *chart),
              ChartFault::None);
    EXPECT_EQ(chart->Header.Title, "Hello, World");
    EXPECT_EQ(chart->Header.MusicFile, "m.mp3");
    EXPECT_EQ(chart->Header.BackgroundImage, "");
    EXPECT_EQ(chart->Header.ObjectImage, "obj.png");
    EXPECT_EQ(chart->Header.ExtraLine, "extra");
    EXPECT_EQ(chart->ChartCaption, "Hello, World ");
}

TEST(ChartText, NumericTestAndRounding) {
    // Accepted forms: optional blanks, a sign, digits with an optional point, and an exponent with
    // digits; a lone point or sign, a bare or digitless exponent, trailing letters and two numbers
    // are refused.
    for (const char* yes : {"0", "0000", " 12 ", "-3", "+4.", ".5", "1e3", "2.5E-1"})
        EXPECT_TRUE(IsNumericField(yes)) << yes;
    for (const char* no : {"", " ", ".", "-", "e3", "1e", "1x", "1 2", "Z"}) EXPECT_FALSE(IsNumericField(no)) << no;
    EXPECT_EQ(RoundToInt16(150.5), 150);
    EXPECT_EQ(RoundToInt16(151.5), 152);
    EXPECT_EQ(RoundToInt16(-0.5), 0);
    EXPECT_EQ(RoundToInt16(32767.4), 32767);
    EXPECT_EQ(RoundToInt16(-32768), -32768);
    // 32767.5 rounds half to even to 32768, one past the range, so no value comes back; the same
    // holds for 1e999, which LeadingNumber cannot hold as a finite number.
    EXPECT_FALSE(RoundToInt16(32767.5));
    EXPECT_FALSE(RoundToInt16(-32769));
    EXPECT_FALSE(RoundToInt16(LeadingNumber("1e999")));
    // An underflowing exponent reads as 0, and so does a field that does not start with a number.
    EXPECT_EQ(LeadingNumber("1e-999"), 0.0);
    EXPECT_EQ(LeadingNumber("x12"), 0.0);
}

TEST(ChartScrambler, ChecksumWorkedExample) {
    const std::string seed0 = ScrambleChart("abc", 0x00);
    // Two hex digits of seed, two per byte of "abc", then two of checksum: 2 + 6 + 2 = 10. The
    // seed leads the line, as the tool's "04" for seed 4 shows.
    ASSERT_EQ(seed0.size(), 10u);
    EXPECT_EQ(seed0.substr(8), "26");
    const std::string seed4 = ScrambleChart("abc", 0x04);
    // Raising the seed by 4 raises this checksum by 4 (hex 26 to 2A).
    EXPECT_EQ(seed4.substr(8), "2A");

    EXPECT_EQ(DescrambleChart(seed4).text, "abc");
    std::string lower = seed4;
    for (char& c : lower) c = static_cast<char>(std::tolower(c));
    // Hex digits are read in either case, so lowering the whole line still passes the checksum.
    EXPECT_TRUE(DescrambleChart(lower).checksumMatches);
    EXPECT_EQ(DescrambleChart(lower).text, "abc");
    std::string wrong = seed4;
    wrong.replace(8, 2, "2B");
    EXPECT_FALSE(DescrambleChart(wrong).checksumMatches);
    // A wrong checksum yields no text at all, not the descrambled bytes.
    EXPECT_EQ(DescrambleChart(wrong).text, "");
    // The key depends on the position: the same byte scrambles differently at two places.
    const std::string same = ScrambleChart("aa", 0x00);
    EXPECT_NE(same.substr(2, 2), same.substr(4, 2));
}

TEST(ChartScrambler, LeadByteBounds) {
    // Bytes at the edges of the lead-byte ranges: 128 is single, 130 and 160 are lead bytes, 177
    // and 223 are single, 224 is a lead byte. A lead byte with nothing after it, a pair without a
    // character and a single byte without a character each decode to "・".
    EXPECT_EQ(DecodeShiftJis("\x82\xA0"), "あ");  // 130,160: one double-byte character
    EXPECT_EQ(DecodeShiftJis("\xA0"
                             "A"),
              "・");                                   // 160 is a lead byte: 160,65 is one character
    EXPECT_EQ(DecodeShiftJis("\xB1"), "ｱ");            // 177 alone is a single-byte character
    EXPECT_EQ(DecodeShiftJis("\xDF\xE0\x40"), "ﾟ漾");  // 223 single, 224 lead
    EXPECT_EQ(DecodeShiftJis("a\x82"), "a・");         // a lead byte with nothing after it
    EXPECT_EQ(DecodeShiftJis("\x80"
                             "A"),
              "・A");  // 128 is single (and has no character)
    const std::string bytes = *EncodeShiftJis("譜面\r\n〜ｶﾀｶﾅ\\~");
    // CRLF, the wave dash, half-width kana, the backslash and the tilde must survive decoding and
    // re-encoding byte for byte.
    EXPECT_EQ(EncodeShiftJis(DecodeShiftJis(bytes)), bytes);
}

// Each test gets a fresh app folder, a headless platform and a game; the members are built in
// order, so the folder exists before the game and the watch use its paths.
struct LoadChartTest : ::testing::Test {
    TempAppFolder folder;
    HeadlessPlatform platform{1000};
    Game game{platform, folder.Path()};

    // Loads a good chart first, so a refused one can be seen to leave it in place.
    void LoadPrevious() {
        // Ten steps 1234512345 at 120 from step 0; loading it must add no message.
        folder.WriteData("prev.txt", "Previous\r\nprev.mid\r\n\r\n\r\n\r\n0,120\r\nZXCVBZXCVB\r\n");
        const size_t messages = platform.Messages().size();
        ASSERT_TRUE(LoadChart(game, "prev.txt"));
        ASSERT_EQ(platform.Messages().size(), messages);
    }
    void ExpectPreviousKept() {
        // After a refused load the chart name is empty, while every other part of the previous
        // chart stays.
        EXPECT_EQ(game.chart.ChartName, "");
        EXPECT_EQ(game.chart.Header.Title, "Previous");
        EXPECT_EQ(game.chart.ChartCaption, "Previous ");
        EXPECT_EQ(StepsOf(game.chart), "1234512345");
        EXPECT_EQ(TempoOf(game.chart), "0:120");
        EXPECT_EQ(game.chart.NoteCount, 10);
    }
    // Whether the data folder was written to since the last call.
    bool WroteIntoDataFolder() { return watch.SawWrites(); }
    // Declared last, so the watch starts only after the folder and the game are built, and
    // whatever they write while being set up is not counted.
    FolderWatch watch{folder.Data()};
};

TEST_F(LoadChartTest, ScrambledChartLoadsInMemory) {
    // The title line's comma shifts every header field by one: the music file is the quoted "a,b",
    // the extra line is "obj.png", and "x" becomes the first body field. The steps are then x(2),
    // Z..X(1002), then CあV(304), giving "21002304".
    folder.WriteData(
        "01.sdx",
        ScrambledFile("曲名,\"a,b\"\r\nsong.mid\r\nbg.png\r\nobj.png\r\nx\r\n0,150\r\nZ..X\r\n4,180\r\nCあV\r\n"));
    // Drains the events from writing the chart itself, so the check after loading sees only what
    // loading wrote.
    WroteIntoDataFolder();
    ASSERT_TRUE(LoadChart(game, "01.sdx"));
    EXPECT_TRUE(platform.Messages().empty());
    EXPECT_EQ(game.chart.ChartName, "01.sdx");
    EXPECT_EQ(game.chart.Header.Title, "曲名");
    EXPECT_EQ(game.chart.Header.MusicFile, "a,b");  // the title line's comma split it
    EXPECT_EQ(game.chart.Header.ExtraLine, "obj.png");
    EXPECT_EQ(StepsOf(game.chart), "21002304");  // the line "x" is now the first body field
    EXPECT_EQ(TempoOf(game.chart), "0:150 4:180");
    EXPECT_FALSE(WroteIntoDataFolder());
}

TEST_F(LoadChartTest, PlainChartLeavesAnExistingTemporaryFileAlone) {
    // A file under the temporary name, which loading a plain chart must neither read nor replace.
    folder.WriteData("sdata.dat", "keep");
    folder.WriteData("test.txt", Header + "0,150\r\nZ\r\n");
    WroteIntoDataFolder();
    ASSERT_TRUE(LoadChart(game, "test.txt"));
    EXPECT_EQ(game.chart.ChartName, "test.txt");
    EXPECT_FALSE(WroteIntoDataFolder());
}

TEST_F(LoadChartTest, PlainTextIsUtf8WhenValidAndShiftJisOtherwise) {
    const struct {
        const char* name;
        std::string bytes;
        ChartEncoding encoding;
        const char* title;
        const char* steps;
    } cases[] = {
        {"utf8.txt", "曲名\r\nm.mid\r\n\r\n\r\n\r\n0,150\r\nZセ.X\r\n", ChartEncoding::Utf8, "曲名", "1002"},
        {"ascii.txt", Header + "0,150\r\nZ.X\r\n", ChartEncoding::Utf8, "My Song", "102"},
        // "セ" is 83 5A: its trail byte is a "Z", which must not become a note.
        {"sjis.txt", *EncodeShiftJis("曲名\r\nm.mid\r\n\r\n\r\n\r\n0,150\r\nZセ.X\r\n"), ChartEncoding::ShiftJis,
         "曲名", "1002"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        folder.WriteData(c.name, c.bytes);
        // Starts from the other encoding, so a match proves that ReadChartFile wrote the encoding
        // it chose through the pointer.
        ChartEncoding encoding = c.encoding == ChartEncoding::Utf8 ? ChartEncoding::ShiftJis : ChartEncoding::Utf8;
        auto chart = std::make_unique<LoadedChart>();
        ASSERT_EQ(ReadChartFile(folder.Data(), c.name, *chart, &encoding), ChartFault::None);
        EXPECT_EQ(encoding, c.encoding);
        EXPECT_EQ(chart->Header.Title, c.title);
        EXPECT_EQ(StepsOf(*chart), c.steps);
    }
    // Overlong forms, surrogates and cut-short sequences make text invalid UTF-8, so such a file
    // is read as Shift-JIS; a well-formed four-byte sequence stays valid.
    EXPECT_FALSE(IsValidUtf8("\xC0\x80"));      // overlong
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));  // a surrogate
    EXPECT_FALSE(IsValidUtf8("\xE3\x81"));      // cut short
    EXPECT_TRUE(IsValidUtf8("\xF0\x9F\x8E\xB5"));
}

TEST_F(LoadChartTest, ShorterSecondChartLeavesZerosBeyondItsEnd) {
    LoadPrevious();
    folder.WriteData("short.txt", Header + "0,90\r\n.Z\r\n");
    ASSERT_TRUE(LoadChart(game, "short.txt"));
    EXPECT_EQ(game.chart.TotalSteps, 2);
    EXPECT_EQ(game.chart.NoteCount, 1);
    EXPECT_EQ(TempoOf(game.chart), "0:90");
    // Every step past the new chart's two must be zero, so loading clears what the ten-step chart
    // left rather than overwriting only the new steps.
    for (int i = 2; i < ChartArraySize; ++i) ASSERT_EQ(game.chart.NoteSteps[i], 0) << i;
}

TEST_F(LoadChartTest, WrongChecksumWarnsAndKeepsThePreviousChart) {
    LoadPrevious();
    std::string line = ScrambledFile(Header + "0,150\r\nZ\r\n", 0x04);
    // The line ends in two checksum digits and CRLF, so this character is the checksum's last
    // digit; toggling it between '0' and '1' always changes it.
    line[line.size() - 3] = line[line.size() - 3] == '0' ? '1' : '0';
    folder.WriteData("02.sdx", line);
    WroteIntoDataFolder();
    EXPECT_FALSE(LoadChart(game, "02.sdx"));
    ASSERT_EQ(platform.Messages().size(), 1u);
    // A checksum mismatch gives this warning with an empty title, unlike the other faults, whose
    // message names the file.
    EXPECT_EQ(platform.Messages()[0].text, "これはQuillonde用のファイルではありません。");
    EXPECT_EQ(platform.Messages()[0].icon, MessageIcon::Warning);
    EXPECT_EQ(platform.Messages()[0].title, "");
    ExpectPreviousKept();
    EXPECT_FALSE(WroteIntoDataFolder());
}

TEST_F(LoadChartTest, SeedDigitsAloneAreRefusedWithoutAWarning) {
    LoadPrevious();
    // A seed with no body and no checksum is refused without any message.
    folder.WriteData("03.sdx", "7F\r\n");
    EXPECT_FALSE(LoadChart(game, "03.sdx"));
    EXPECT_TRUE(platform.Messages().empty());
    ExpectPreviousKept();
}

// For each case the good chart is loaded first, then the case's file is written: sparse when a
// size is set, scrambled for a non-empty ".sdx", and not at all for the missing and escaping
// names. LoadChart must then fail with one warning that quotes the file's name and names the
// fault, read little of the file, keep the previous chart and write nothing into the data folder.
TEST_F(LoadChartTest, FaultsAreRefusedWithAMessageNamingFileAndFault) {
    // 1985 steps with one note at the start, one over the 1984-step limit; its first 1984 make the
    // edge case at the end.
    std::string longNotes(1985, '.');
    longNotes[0] = 'Z';
    std::string tooManyTempos;
    // 2100 entries at steps 0 to 2099, more than the tempo arrays keep.
    for (int j = 0; j < 2100; ++j) tooManyTempos += std::to_string(j) + ",150\r\n";
    // 100 << 20 = 104,857,600 bytes, made sparse so the test does not fill the disk.
    constexpr uintmax_t HundredMegabytes = 100u << 20;
    struct Case {
        std::string name;
        std::string content;  // written scrambled when the name ends in ".sdx"
        std::string fault;    // a piece of the message
        uintmax_t size = 0;   // when set: the content as it is, then zero bytes up to this size
    } cases[] = {
        {"missing.txt", "", "could not be opened"},
        {"../escape.txt", "", "could not be opened"},
        {"empty.sdx", "", "is empty"},
        {"four.txt", "a\r\nb\r\nc\r\nd", "fewer than the five header fields"},
        {"four.sdx", "a,b,c,d", "fewer than the five header fields"},
        {"cut.txt", Header + "0,150\r\nZ\r\n8", "tempo entry that has no tempo"},
        {"big.txt", Header + "0,32768\r\nZ\r\n", "outside -32768..32767"},
        {"small.txt", Header + "-32768.6,150\r\nZ\r\n", "outside -32768..32767"},
        {"long.txt", Header + "0,150\r\n" + longNotes + "\r\n", "more than 1984 steps"},
        {"silent.txt", Header + "0,150\r\n....\r\n", "has no notes"},
        {"notempo.txt", Header + "ZXCV\r\n", "has no tempo entry"},
        {"zero.txt", Header + "0,0\r\nZ\r\n", "tempo of 0 or less"},
        {"laterzero.txt", Header + "0,120\r\nZ\r\n1,-5\r\n", "tempo of 0 or less"},
        {"mixed.SDX", ScrambledFile(Header + "0,150\r\nZ\r\n"), "must end in \".sdx\" written in lower case"},
        {"huge.txt", Header + "0,150\r\nZ\r\n", "too large to be a chart", HundredMegabytes},
        {"huge.sdx", ScrambledFile(Header + "0,150\r\nZ\r\n"), "too large to be a chart", HundredMegabytes},
        {"commas.txt", Header + "0,150\r\nZ\r\n" + std::string(MaxPlainChartBytes, ','), "too large to be a chart"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadPrevious();
        if (c.size)
            MakeSparseFile(folder.Data() + c.name, c.content, c.size);
        else if (c.name.ends_with(".sdx") && !c.content.empty())
            folder.WriteData(c.name, ScrambledFile(c.content));
        else if (c.name != "missing.txt" && !c.name.starts_with(".."))
            folder.WriteData(c.name, c.content);
        const size_t before = platform.Messages().size();
        WroteIntoDataFolder();
        const long long bytesBefore = BytesReadSoFar();
        EXPECT_FALSE(LoadChart(game, c.name));
        // The byte counter shows a refused file is not read whole: even a 100 MiB file may cost
        // only the scrambled-chart limit plus 8192 bytes.
        EXPECT_LE(BytesReadSoFar() - bytesBefore, static_cast<long long>(MaxScrambledChartBytes + 8192));
        ASSERT_EQ(platform.Messages().size(), before + 1);
        const auto& message = platform.Messages().back();
        EXPECT_NE(message.text.find("\"" + c.name + "\""), std::string::npos) << message.text;
        EXPECT_NE(message.text.find(c.fault), std::string::npos) << message.text;
        EXPECT_EQ(message.icon, MessageIcon::Warning);
        ExpectPreviousKept();
        EXPECT_FALSE(WroteIntoDataFolder());
    }
    // 1984 steps are still playable, and tempo entries after the 2001st are dropped.
    folder.WriteData("edge.txt", Header + tooManyTempos + longNotes.substr(0, 1984) + "\r\n");
    ASSERT_TRUE(LoadChart(game, "edge.txt"));
    EXPECT_EQ(game.chart.TotalSteps, 1984);
    // Index 2000 holds step 2000, so the 2001st entry is kept.
    EXPECT_EQ(game.chart.TempoSteps[2000], 2000);
}

TEST_F(LoadChartTest, ScrambledChartLoadsWhateverTheFolderHoldsUnderTheOldTemporaryName) {
    folder.WriteData("01.sdx", ScrambledFile(Header + "0,150\r\nZ\r\n"));
    // A directory under the temporary name, so writing a file there would fail; descrambling
    // happens in memory, so the chart still loads and the directory is left as found.
    fs::create_directories(folder.Data() + "sdata.dat/in-the-way");  // a file of that name cannot be written
    WroteIntoDataFolder();
    EXPECT_TRUE(LoadChart(game, "01.sdx"));
    EXPECT_TRUE(platform.Messages().empty());
    EXPECT_TRUE(fs::is_directory(folder.Data() + "sdata.dat/in-the-way"));
    EXPECT_FALSE(WroteIntoDataFolder());
}

// The chart tool, run as the built executable.
namespace {

ToolRun RunTool(const std::string& arguments) {
    // Runs the built tool through the shell; VQ_GAME_DIR is the folder holding it, and the result
    // carries the exit status and the output.
    return RunCommand(std::string(VQ_GAME_DIR) + "/vqchart " + arguments);
}

}  // namespace

TEST(ChartTool, EncodeDecodeAndCheck) {
    TempAppFolder folder;
    const std::string plain =
        "Tool Song\r\nsong.mid\r\n\r\n\r\n\r\n0,150\r\nZ...X...C...V...B...\r\n20,180\r\nzx..cv..b.\r\n";
    folder.WriteData("plain.txt", plain);
    const std::string data = folder.Data();

    ASSERT_EQ(RunTool("encode " + data + "plain.txt " + data + "a.sdx").status, 0);
    ASSERT_EQ(RunTool("encode " + data + "plain.txt " + data + "b.sdx").status, 0);
    ASSERT_EQ(RunTool("encode " + data + "plain.txt " + data + "c.sdx --seed 4").status, 0);
    std::ifstream a(data + "a.sdx"), b(data + "b.sdx"), c(data + "c.sdx");
    std::string lineA, lineB, lineC;
    std::getline(a, lineA), std::getline(b, lineB), std::getline(c, lineC);
    // Two encodings of the same text with no seed given produce identical lines.
    EXPECT_EQ(lineA, lineB);  // the default seed depends on the content only
    EXPECT_EQ(lineC.substr(0, 2), "04");

    const ToolRun decoded = RunTool("decode " + data + "c.sdx");
    EXPECT_EQ(decoded.status, 0);
    // Decoding gives back the plain chart byte for byte, CRLFs included.
    EXPECT_EQ(decoded.output, plain);

    // 150 BPM: 20 steps of 100 ms; then 180 BPM from step 20: 83.33 ms, the first 33 steps 84 ms.
    // All GREAT: the note of step 0 is OK (50), nine GREATs of 200.
    const ToolRun checked = RunTool("check " + data + "a.sdx");
    EXPECT_EQ(checked.status, 0) << checked.output;
    // A scrambled chart is always read as Shift-JIS, so check reports that here.
    EXPECT_NE(checked.output.find("text:            Shift-JIS"), std::string::npos) << checked.output;
    EXPECT_NE(checked.output.find("title:           Tool Song"), std::string::npos) << checked.output;
    EXPECT_NE(checked.output.find("steps:           30"), std::string::npos);
    EXPECT_NE(checked.output.find("notes:           10"), std::string::npos);
    EXPECT_NE(checked.output.find("tempo changes:   1"), std::string::npos);
    EXPECT_NE(checked.output.find("length:          2.84 s"), std::string::npos);
    // One OK at 50 plus nine GREATs at 200 each: 50 + 9 × 200 = 1850.
    EXPECT_NE(checked.output.find("all-GREAT score: 1850"), std::string::npos);

    folder.WriteData("bad.sdx", "0001\r\n");
    const ToolRun refused = RunTool("check " + data + "a.sdx " + data + "bad.sdx");
    // Status 1 means at least one file was refused; the good chart before it is still checked.
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.output.find("bad.sdx: REFUSED: the checksum does not match"), std::string::npos)
        << refused.output;

    // Status 2 is for bad use: no command, a missing output file, a seed of 256 (more than one
    // byte) or an unknown command; --help exits 0.
    EXPECT_EQ(RunTool("").status, 2);
    EXPECT_EQ(RunTool("encode " + data + "plain.txt").status, 2);
    EXPECT_EQ(RunTool("encode " + data + "plain.txt x.sdx --seed 256").status, 2);
    EXPECT_EQ(RunTool("frobnicate").status, 2);
    EXPECT_EQ(RunTool("--help").status, 0);
}

TEST(ChartTool, CheckWarnsAboutTempoEntriesPlayNeverApplies) {
    // Each chart's tempo entries and notes after the header, the warnings `check` must
    // print, and the same chart without the entries warned about: the step clock of play
    // must be the same for both, so the warned entries are exactly those play ignores.
    const struct {
        const char* what;
        const char* body;
        std::vector<std::string> warnings;
        const char* withoutWarned;
    } cases[] = {
        {"in order", "0,120\r\nZ...X...\r\n4,150\r\n8,90\r\nC...\r\n", {}, nullptr},
        {"out of order, and one after it",
         "0,120\r\nZ...X...\r\n8,150\r\nC...V...\r\n4,90\r\n12,180\r\nB...\r\n",
         {"warning: tempo entry 3 (step 4: 90 BPM) is never applied: it is out of order: play reaches it only "
          "after entry 2 at step 8, when step 4 has already passed",
          "warning: tempo entry 4 (step 12: 180 BPM) is never applied: play waits for entry 3 first, and that "
          "one never comes"},
         "0,120\r\nZ...X...\r\n8,150\r\nC...V...\r\nB...\r\n"},
        {"a second entry for the same step",
         "0,120\r\nZ...X...\r\n8,150\r\n8,90\r\nC...\r\n",
         {"warning: tempo entry 3 (step 8: 90 BPM) is never applied: it is out of order: play reaches it only "
          "after entry 2 at step 8, when step 8 has already passed"},
         "0,120\r\nZ...X...\r\n8,150\r\nC...\r\n"},
        {"a negative step and a step 0 after the start",
         "0,120\r\n-4,200\r\nZ...X...C...\r\n8,150\r\n",
         {"warning: tempo entry 2 (step -4: 200 BPM) is never applied: play counts steps from 1, so a step below "
          "1 never comes",
          "warning: tempo entry 3 (step 8: 150 BPM) is never applied: play waits for entry 2 first, and that one "
          "never comes"},
         "0,120\r\nZ...X...C...\r\n"},
        {"beyond the last step",
         "0,120\r\nZ...X...C...V...\r\n8,150\r\n40,90\r\n",
         {"warning: tempo entry 3 (step 40: 90 BPM) is never applied: play ends at step 16, the chart's last, "
          "before this one comes"},
         "0,120\r\nZ...X...C...V...\r\n8,150\r\n"},
        {"at the last step itself: applied as the song ends", "0,120\r\nZ...X...\r\n8,90\r\n", {}, nullptr},
    };
    // A minimal header of five lines, so each case's body starts at the first body field.
    const std::string header = "T\r\nm.mid\r\n\r\n\r\n\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempAppFolder folder;
        folder.WriteData("chart.txt", header + c.body);
        const ToolRun checked = RunTool("check " + folder.Data() + "chart.txt");
        EXPECT_EQ(checked.status, 0) << checked.output;
        std::vector<std::string> printed;
        std::istringstream lines(checked.output);
        for (std::string line; std::getline(lines, line);)
            if (line.find("warning") != std::string::npos) printed.push_back(line);
        std::vector<std::string> expected;
        // check prints each warning indented by two blanks; cases with no warnings must print
        // none.
        for (const std::string& w : c.warnings) expected.push_back("  " + w);
        EXPECT_EQ(printed, expected) << checked.output;

        // Cases without warnings have nothing to remove, so there is nothing to compare.
        if (!c.withoutWarned) continue;
        LoadedChart full, reduced;
        ASSERT_EQ(ParseChartText(header + c.body, full), ChartFault::None);
        ASSERT_EQ(ParseChartText(header + c.withoutWarned, reduced), ChartFault::None);
        // Equal step start times prove that removing the warned entries changes nothing in play.
        EXPECT_EQ(StepStartTimes(full), StepStartTimes(reduced));
    }
}

TEST(ChartTool, CheckSaysHowPlainTextWasRead) {
    TempAppFolder folder;
    const std::string chart = "曲名\r\nm.mid\r\n\r\n\r\n\r\n0,150\r\nZセ.X\r\n";
    folder.WriteData("utf8.txt", chart);
    folder.WriteData("sjis.txt", *EncodeShiftJis(chart));
    // Both files go to one check run, so both readings are reported together.
    const ToolRun checked = RunTool("check " + folder.Data() + "utf8.txt " + folder.Data() + "sjis.txt");
    EXPECT_EQ(checked.status, 0) << checked.output;
    const size_t sjis = checked.output.find("sjis.txt: OK");
    ASSERT_NE(sjis, std::string::npos) << checked.output;
    // The UTF-8 file's report comes first, so everything before the Shift-JIS file's OK line
    // belongs to it.
    EXPECT_NE(checked.output.substr(0, sjis).find("text:            UTF-8\n"), std::string::npos) << checked.output;
    EXPECT_NE(checked.output.find("text:            Shift-JIS (code page 932)\n", sjis), std::string::npos);
    const size_t firstTitle = checked.output.find("title:           曲名\n");
    EXPECT_LT(firstTitle, sjis);
    // The same title from both files shows that the Shift-JIS bytes decode to the same text as the
    // UTF-8 ones.
    EXPECT_NE(checked.output.find("title:           曲名\n", sjis), std::string::npos);  // the same title
}

TEST(ChartTool, TwoChecksOfOneFolderRunSideBySide) {
    // Two checks of every shipped chart at once, many times over: each must see every
    // chart whole, as one check alone does, and neither may write into the folder.
    TempAppFolder folder;
    std::string files;
    for (int n = 1; n <= 16; ++n) {
        const std::string name = (n < 10 ? "0" : "") + std::to_string(n) + ".sdx";
        folder.CopyShipped(name);
        files += " " + folder.Data() + name;
    }
    std::string many;
    // Twenty copies of all sixteen charts, 320 checks a run, so the two runs overlap for long
    // enough.
    for (int k = 0; k < 20; ++k) many += files;
    const ToolRun alone = RunTool("check" + files);
    ASSERT_EQ(alone.status, 0) << alone.output;

    // Started after the charts are copied, so the copies themselves are not counted as writes.
    FolderWatch watch(folder.Data());
    const std::string out = folder.Path();
    const std::string vqchart = std::string(VQ_GAME_DIR) + "/vqchart check" + many;
    // Both checks run in the background writing to separate files. `wait` collects each exit
    // status, and ORing them makes the command fail if either check failed.
    const ToolRun both = RunCommand(vqchart + " >" + out + "a.txt & a=$!; " + vqchart + " >" + out +
                                    "b.txt & b=$!; wait $a; sa=$?; wait $b; sb=$?; exit $((sa | sb))");
    EXPECT_EQ(both.status, 0) << both.output;
    std::string expected;
    for (int k = 0; k < 20; ++k) expected += alone.output;
    std::ifstream a(out + "a.txt"), b(out + "b.txt");
    const std::string outputA{std::istreambuf_iterator<char>(a), std::istreambuf_iterator<char>()};
    const std::string outputB{std::istreambuf_iterator<char>(b), std::istreambuf_iterator<char>()};
    // Each concurrent run must print exactly twenty copies of what one check alone printed.
    EXPECT_EQ(outputA, expected);
    EXPECT_EQ(outputB, expected);
    EXPECT_FALSE(watch.SawWrites());
}
