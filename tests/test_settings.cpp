// The player's settings file: lane keys, controller and joystick buttons and the audio
// offset, one setting a line; a line the reader cannot take is reported and left out.
#include <gtest/gtest.h>

#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_keycode.h>

#include <sys/stat.h>

#include <cstdio>
#include <functional>

#include <random>

#include "SettingsRoundTrip.h"
#include "TestSupport.h"
#include "settings/SettingsFile.h"

namespace {

// Hands the text straight to ParseSettings, which adds each line it refuses to problems and
// returns the settings built from the lines it takes.
PlayerSettings Parse(const std::string& text, std::vector<SettingsProblem>& problems) {
    return ParseSettings(text, problems);
}

// Copies only the keycode of each of the five lanes, so tests can compare the whole layout with
// one array literal and leave scancodes out.
std::array<int32_t, 5> Keys(const PlayerSettings& settings) {
    std::array<int32_t, 5> keys{};
    for (size_t i = 0; i < 5; ++i) keys[i] = settings.laneKeys[i].keycode;
    return keys;
}

}  // namespace

// Blank lines, whitespace-only lines and comment lines produce no problems, and every field keeps
// its default: lane keys Z X C V B, offset 0, leave on BACK, no leave joystick button.
TEST(Settings, NothingSetMeansTodaysGame) {
    std::vector<SettingsProblem> problems;
    const PlayerSettings settings = Parse("# nothing but a comment\n\n   \n", problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(Keys(settings), (std::array<int32_t, 5>{SDLK_z, SDLK_x, SDLK_c, SDLK_v, SDLK_b}));
    EXPECT_EQ(settings.audioOffsetMs, 0);
    EXPECT_EQ(settings.leaveButton, SDL_CONTROLLER_BUTTON_BACK);
    EXPECT_EQ(settings.leaveJoystickButton, NoButton);
    EXPECT_FALSE(settings.smoothMotion);
    EXPECT_FALSE(settings.timingMarks);
    EXPECT_TRUE(settings.freeModeFail);
    EXPECT_FALSE(settings.freeModeListOnLast);
}

// Names match whatever their case, blanks around "=" are optional, CRLF and LF line ends both
// work, and values such as "+180 ms", "Keypad 5" and "ON" are all accepted.
TEST(Settings, EverySettingIsRead) {
    std::vector<SettingsProblem> problems;
    const PlayerSettings settings = Parse(
        "lane1-key = D\r\nlane2-key = f\nLANE3-KEY=Space\nlane4-key = J\nlane5-key = Keypad 5\n"
        "lane1-button = west\nlane2-button = leftshoulder\nlane3-button = dpdown\nlane4-button = north\n"
        "lane5-button = rightshoulder\nleave-button = start\n"
        "lane1-joystick = 4\nlane2-joystick = 3\nlane3-joystick = 2\nlane4-joystick = 1\nlane5-joystick = 0\n"
        "leave-joystick = 9\naudio-offset = +180 ms\n"
        "motion = smooth\nTiming-Marks = ON\nfree-mode-fail = off\nfree-mode-list = last\n",
        problems);
    EXPECT_TRUE(problems.empty()) << problems.front().line << ": " << problems.front().why;
    EXPECT_EQ(Keys(settings), (std::array<int32_t, 5>{SDLK_d, SDLK_f, SDLK_SPACE, SDLK_j, SDLK_KP_5}));
    EXPECT_EQ(settings.laneKeys[0].scancode, SDL_SCANCODE_D);
    EXPECT_EQ(settings.laneButtons, (std::array<int, 5>{SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
                                                        SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_Y,
                                                        SDL_CONTROLLER_BUTTON_RIGHTSHOULDER}));
    EXPECT_EQ(settings.leaveButton, SDL_CONTROLLER_BUTTON_START);
    EXPECT_EQ(settings.laneJoystickButtons, (std::array<int, 5>{4, 3, 2, 1, 0}));
    EXPECT_EQ(settings.leaveJoystickButton, 9);
    EXPECT_EQ(settings.audioOffsetMs, 180);
    EXPECT_TRUE(settings.smoothMotion);
    EXPECT_TRUE(settings.timingMarks);
    EXPECT_FALSE(settings.freeModeFail);
    EXPECT_TRUE(settings.freeModeListOnLast);

    // Each choice written as its default reads as the default.
    const PlayerSettings usual =
        Parse("motion = steps\ntiming-marks = off\nfree-mode-fail = on\nfree-mode-list = first\n", problems);
    EXPECT_TRUE(problems.empty());
    // Folds four checks into one: the defaults are steps motion, timing marks off, free-mode fail
    // on and the free-mode list on first.
    EXPECT_FALSE(usual.smoothMotion || usual.timingMarks || !usual.freeModeFail || usual.freeModeListOnLast);

    // The first line of a choice counts; a second one is refused.
    const PlayerSettings twice = Parse("motion = smooth\nmotion = steps\n", problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].line, 2);
    EXPECT_EQ(problems[0].why, "motion is already set on line 1");
    EXPECT_TRUE(twice.smoothMotion);
}

// The cases also show the defaults: X is lane 2's key, south is lane 4's controller button,
// joystick button 0 belongs to lane 1, and dpleft is lane 1's controller button.
TEST(Settings, ALineNotTakenIsReportedAndTheRestApplies) {
    const struct {
        const char* line;
        const char* why;  // part of the reason given
    } cases[] = {
        {"lane1-key Z", "\"name = value\""},
        {"lane6-key = A", "no setting called \"lane6-key\""},
        {"leave-key = Q", "no setting called \"leave-key\""},
        {"lane1-key = Blorp", "\"Blorp\" is not the name of a key"},
        {"lane1-key = Escape", "Escape leaves the song"},
        {"lane1-key = F11", "full screen"},
        {"lane1-button = triangle", "\"triangle\" is not the name of a controller button"},
        {"lane1-joystick = -1", "number from 0 to 255"},
        {"lane1-joystick = two", "number from 0 to 255"},
        {"audio-offset = 301", "from -300 to 300"},
        {"audio-offset = -12.5", "from -300 to 300"},
        {"audio-offset =", "from -300 to 300"},
        {"motion = fluid", "motion is \"steps\" or \"smooth\", not \"fluid\""},
        {"timing-marks = 1", "timing-marks is \"off\" or \"on\""},
        {"free-mode-fail =", "free-mode-fail is \"on\" or \"off\""},
        {"free-mode-list = next", "free-mode-list is \"first\" or \"last\""},
        // A second use of a key or button is refused, defaults included.
        {"lane1-key = X", "X is already the key for lane 2"},
        {"lane2-button = south", "south is already the controller button for lane 4"},
        {"lane5-joystick = 0", "button 0 is already the joystick button for lane 1"},
        {"leave-button = dpleft", "dpleft is already the controller button for lane 1"},
    };
    for (const auto& c : cases) {
        std::vector<SettingsProblem> problems;
        const PlayerSettings settings =
            Parse(std::string("audio-offset = 40\n") + c.line + "\nlane5-key = N\n", problems);
        ASSERT_EQ(problems.size(), 1u) << c.line;
        EXPECT_EQ(problems[0].line, 2) << c.line;
        EXPECT_NE(problems[0].why.find(c.why), std::string::npos) << c.line << " -> " << problems[0].why;
        EXPECT_EQ(settings.laneKeys[4].keycode, SDLK_n) << c.line;
        if (std::string(c.line).starts_with("audio-offset")) continue;
        EXPECT_EQ(settings.audioOffsetMs, 40) << c.line;
        // Lane 1 keeps Z even in the lane1-key cases, because a refused line leaves its lane on
        // the default.
        EXPECT_EQ(settings.laneKeys[0].keycode, SDLK_z) << c.line;
    }
}

TEST(Settings, KeysChangeLanesWhateverTheOrderOfTheLines) {
    std::vector<SettingsProblem> problems;
    const PlayerSettings swapped = Parse("lane1-key = X\nlane2-key = Z\n", problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(Keys(swapped), (std::array<int32_t, 5>{SDLK_x, SDLK_z, SDLK_c, SDLK_v, SDLK_b}));

    // Two lanes on one key: the second line is refused, and the lane whose default the
    // first took is left without a key (and said so).
    const PlayerSettings clash = Parse("lane1-key = X\nlane2-key = x\nlane1-key = A\n", problems);
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].line, 2);
    EXPECT_EQ(problems[0].why, "X is already the key for lane 1; lane 2 is left without a key");
    EXPECT_EQ(problems[1].line, 3);
    EXPECT_EQ(problems[1].why, "the key for lane 1 is already set on line 1");
    EXPECT_EQ(Keys(clash), (std::array<int32_t, 5>{SDLK_x, 0, SDLK_c, SDLK_v, SDLK_b}));

    // A refused line leaves its lane the default when that is still free.
    problems.clear();
    // C is lane 3's default, so this line is refused and lane 1 stays on Z.
    const PlayerSettings kept = Parse("lane1-key = C\n", problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(Keys(kept), (std::array<int32_t, 5>{SDLK_z, SDLK_x, SDLK_c, SDLK_v, SDLK_b}));

    // "none" frees a button for another use.
    problems.clear();
    // Setting lane 4 to none frees its default south, so leave-button can take it without a clash
    // in either order of checking.
    const PlayerSettings freed = Parse("lane4-button = none\nleave-button = south\n", problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(freed.laneButtons[3], NoButton);
    EXPECT_EQ(freed.leaveButton, SDL_CONTROLLER_BUTTON_A);
}

// Each test gets a fresh temporary root with the settings folder inside it, plus a temporary
// stream that collects the error text LoadSettings writes.
struct SettingsFileTest : ::testing::Test {
    TempAppFolder root;
    // Because the config base is absolute, the folder is built from it and the home argument is
    // not used; the result ends in "/", so the file name is simply appended.
    std::string folder = SettingsFolder(root.Path() + "config", "/nowhere");
    std::string path = folder + "settings.txt";
    std::FILE* errors = std::tmpfile();
    ~SettingsFileTest() override { std::fclose(errors); }
    // Rewinds to the start and reads to the end, so each call returns everything written to the
    // stream so far, not only the newest text.
    std::string Errors() {
        std::rewind(errors);
        std::string text;
        for (int c; (c = std::fgetc(errors)) != EOF;) text += static_cast<char>(c);
        return text;
    }
};

TEST_F(SettingsFileTest, TheFolderFollowsTheXdgRules) {
    // An absolute base gets the app folder appended. A relative or empty base falls back to
    // home/.config, with no doubled slash when home ends in "/". With both empty the folder is
    // empty.
    EXPECT_EQ(SettingsFolder("/x/config", "/home/p"), "/x/config/vellquillonde/");
    EXPECT_EQ(SettingsFolder("relative", "/home/p/"), "/home/p/.config/vellquillonde/");
    EXPECT_EQ(SettingsFolder("", "/home/p"), "/home/p/.config/vellquillonde/");
    EXPECT_EQ(SettingsFolder("", ""), "");
}

TEST_F(SettingsFileTest, AMissingFileGivesTheDefaultsAndIsNotMade) {
    const PlayerSettings settings = LoadSettings(folder, errors);
    EXPECT_EQ(settings.audioOffsetMs, 0);
    EXPECT_EQ(Errors(), "");
    // Loading only reads: a missing file must not cause the config folder to be created.
    EXPECT_FALSE(fs::exists(root.Path() + "config"));
}

TEST_F(SettingsFileTest, EachProblemIsOneLineNamingTheFileAndTheLine) {
    fs::create_directories(folder);
    std::ofstream(path) << "# my pad\naudio-offset = 500\nlane3-key = Q\nlane4-key = Q\n";
    std::vector<std::string> notes;
    const PlayerSettings settings = LoadSettings(folder, errors, &notes);
    EXPECT_EQ(Errors(), path +
                            ":2: the audio offset is a whole number of milliseconds from -300 to 300, not \"500\"\n" +
                            path + ":4: Q is already the key for lane 3\n");
    // The same for the window, the file named without its folder.
    EXPECT_EQ(notes, (std::vector<std::string>{
                         "settings.txt:2: the audio offset is a whole number of milliseconds from -300 to 300, not "
                         "\"500\"",
                         "settings.txt:4: Q is already the key for lane 3"}));
    // Lane 3 keeps Q, lane 4 stays on its default V and the offset stays at 0, since the refused
    // lines change nothing.
    EXPECT_EQ(settings.laneKeys[2].keycode, SDLK_q);
    EXPECT_EQ(settings.laneKeys[3].keycode, SDLK_v);
    EXPECT_EQ(settings.audioOffsetMs, 0);
}

TEST_F(SettingsFileTest, StoringTheOffsetKeepsEveryOtherLine) {
    std::string why;
    ASSERT_TRUE(StoreAudioOffset(folder, -45, why)) << why;
    EXPECT_EQ(ReadFile(path), "audio-offset = -45\n");
    // The file has an indented offset line, a comment, a second offset line and no final newline.
    std::ofstream(path) << "lane1-key = A\n  audio-offset = 10\n# note\naudio-offset = 20\nlane2-key = S";
    ASSERT_TRUE(StoreAudioOffset(folder, 120, why)) << why;
    // Trace: the first offset line is rewritten in place in canonical form, the later one is
    // dropped, the other lines are kept, and a final newline is added.
    EXPECT_EQ(ReadFile(path), "lane1-key = A\naudio-offset = 120\n# note\nlane2-key = S\n");
    EXPECT_EQ(LoadSettings(folder, errors).audioOffsetMs, 120);
    EXPECT_EQ(Errors(), "");
}

// Each pair gives a text and what WithAudioOffset(text, 67) must return. OffsetRoundTrips then
// checks the same text and fills why when the check fails.
TEST(Settings, TheOffsetWrittenIsTheOneTheReaderTakes) {
    // Lines the reader takes as the audio offset however they are written, and lines it
    // does not.
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"Audio-Offset = 100\n", "audio-offset = 67\n"},
        {"AUDIO-OFFSET=100", "audio-offset = 67\n"},
        {"audio-offset\v= 5\n", "audio-offset = 67\n"},
        {"\f\taudio-offset \r= 5 \r\n", "audio-offset = 67\n"},
        {"lane1-key = A\r\naudio-offset = 999\r\naudio-offset = 20\r\n", "lane1-key = A\r\naudio-offset = 67\n"},
        {"# audio-offset = 5\naudio-offset\n", "# audio-offset = 5\naudio-offset\naudio-offset = 67\n"},
        {"audio_offset = 5\n", "audio_offset = 5\naudio-offset = 67\n"},
        {"", "audio-offset = 67\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(WithAudioOffset(c.text, 67), c.written);
        std::string why;
        EXPECT_TRUE(OffsetRoundTrips(c.text, 67, why)) << why;
    }
}

TEST(Settings, TheOffsetRoundTripsThroughEveryShapeOfLineTheReaderKnows) {
    // Texts of up to eight lines put together from the pieces of the reader's grammar:
    // blanks of every kind, names in any case (and near misses), "=" or none, values good
    // and bad, comments, line ends with and without CR, and no line end at the close.
    const std::vector<std::string> blanks = {"", " ", "\t", "\v", "\f", "\r", "  \t"};
    const std::vector<std::string> names = {
        "audio-offset",   "Audio-Offset", "AUDIO-offset", "audio-offse",    "audio-offset-",
        "#audio-offset",  "lane1-key",    "LANE2-key",    "lane3-button",   "leave-joystick",
        "lane4-joystick", "motion",       "Timing-Marks", "free-mode-fail", ""};
    const std::vector<std::string> values = {"100",   "-300",  "301", "12ms", "+5",  "x",      "none", "A",
                                             "Space", "south", "3",   "",     "= 4", "smooth", "ON",   "off"};
    // The fixed seed builds the same 5000 texts on every run, and a failure prints the text so it
    // can be reproduced.
    std::mt19937 random(20261214);
    const auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
    for (int round = 0; round < 5000; ++round) {
        std::string text;
        // From 0 to 8 lines, so the empty text is among the cases.
        const int lines = static_cast<int>(random() % 9);
        for (int line = 0; line < lines; ++line) {
            text += pick(blanks) + pick(names) + pick(blanks);
            // About one line in eight gets no "=", which tests lines the reader cannot take.
            if (random() % 8 != 0) text += "=";
            text += pick(blanks) + pick(values) + pick(blanks);
            // Only the last line may lack a line end; two in three line ends are LF and the rest
            // are CRLF.
            if (line + 1 < lines || random() % 2) text += random() % 3 ? "\n" : "\r\n";
        }
        // Both ends of the allowed range, zero, and a value in between.
        for (const int offset : {-300, 0, 67, 300}) {
            std::string why;
            ASSERT_TRUE(OffsetRoundTrips(text, offset, why)) << why << " for offset " << offset << " in:\n" << text;
        }
    }
}

// Each round rewrites the file and sets its mode. Storing must leave the mode exactly as set, and
// the stored value must load back.
TEST_F(SettingsFileTest, StoringTheOffsetKeepsTheFilesMode) {
    for (const fs::perms mode : {fs::perms(0644), fs::perms(0600), fs::perms(0664)}) {
        fs::create_directories(folder);
        std::ofstream(path) << "Audio-Offset = 100\n";
        fs::permissions(path, mode);
        std::string why;
        ASSERT_TRUE(StoreAudioOffset(folder, 35, why)) << why;
        EXPECT_EQ(fs::status(path).permissions(), mode);
        EXPECT_EQ(ReadFile(path), "audio-offset = 35\n");
        EXPECT_EQ(LoadSettings(folder, errors).audioOffsetMs, 35);
    }
    // The error stream collects text across all rounds, so one check at the end covers every load.
    EXPECT_EQ(Errors(), "");
}

// Each case puts something that is not a regular file at the settings path. Loading must name what
// it is and fall back to the defaults.
TEST_F(SettingsFileTest, ASettingsFileThatIsNoFileIsNamedWithWhyAndNeverWaitedOn) {
    fs::create_directories(folder);
    const struct {
        const char* what;
        std::function<void(const std::string&)> make;
        const char* why;
    } cases[] = {
        {"a folder", [](const std::string& p) { fs::create_directory(p); }, "is a folder, not a file"},
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
         "is a named pipe (FIFO), not a file"},
        {"a link loop", [](const std::string& p) { fs::create_symlink(p, p); }, "is a loop of symbolic links"},
        {"a link to /dev/zero", [](const std::string& p) { fs::create_symlink("/dev/zero", p); },
         "is a device, not a file"},
        {"a link to nothing", [](const std::string& p) { fs::create_symlink(p + ".gone", p); },
         "is a symbolic link to nothing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes whatever the last round left, whether a folder or a link, so each case starts
        // with nothing at the path.
        fs::remove_all(path);
        c.make(path);
        // A separate stream for each case keeps one case's message from mixing with the next.
        std::FILE* said = std::tmpfile();
        // A FIFO without a writer would hold an open for reading for ever: the load must
        // come back, and the child saying so is the proof.
        struct Outcome {
            int offset;
            bool done;
        } outcome{};
        // outcome.done is set only after LoadSettings returns, so a load blocked on the FIFO would
        // leave it false.
        ASSERT_TRUE(RunInChild(outcome, 1 << 20, [&](Outcome& out) {
            out.offset = LoadSettings(folder, said).audioOffsetMs;
            std::fflush(said);
            out.done = true;
        }));
        EXPECT_TRUE(outcome.done);
        EXPECT_EQ(outcome.offset, 0);
        std::rewind(said);
        std::string text;
        for (int ch; (ch = std::fgetc(said)) != EOF;) text += static_cast<char>(ch);
        std::fclose(said);
        // The message is the full path, ": ", the reason, and then "; the default settings apply",
        // all on one line.
        EXPECT_EQ(text, path + ": " + c.why + "; the default settings apply\n");
    }
}
