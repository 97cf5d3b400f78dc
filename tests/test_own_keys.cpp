// The player's own keys on the screens: prompts and lane rings name the key or button the
// player presses, a waiting screen goes on with a controller's decide buttons as with Z,
// and without settings every prompt is the game's own.
#include <gtest/gtest.h>

#include "PlaySupport.h"
#include "ScreenTesting.h"
#include "app/TitleMenu.h"
#include "platform/Prompts.h"
#include "play/ChipGeometry.h"
#include "play/ChipSheets.h"
#include "play/Results.h"
#include "screens/Ranking.h"
#include "settings/PlayerSettings.h"

using namespace screentest;

namespace {

PlayerSettings Settings(const std::string& text) {
    std::vector<SettingsProblem> problems;
    PlayerSettings settings = ParseSettings(text, problems);
    EXPECT_TRUE(problems.empty()) << text;
    return settings;
}

// A song of one note (lane 1 at step 8) played on `settings` by `script`, to its results.
struct OneNoteSong : PlayBench {
    explicit OneNoteSong(const std::string& settings = "") {
        platform.UseSettings(Settings(settings));
        FillChart(game.chart, "0000000010000000", {{0, 120}});
        game.play.PlayNotes = game.chart.NoteSteps;
    }
};

// The window's copy of lane `lane`'s ring as the playfield shows it at rest.
Surface RingOnScreen(const Surface& frame, int lane) {
    Surface ring(ChipCell, ChipCell);
    BltCopy(frame, 64 * lane + 16, 64, ChipCell, ChipCell, ring, 0, 0);
    return ring;
}

bool SamePixels(const Surface& a, const Surface& b) {
    return a.Width() == b.Width() && a.Height() == b.Height() &&
           std::equal(a.Pixels(), a.Pixels() + a.Width() * a.Height(), b.Pixels());
}

}  // namespace

TEST(OwnKeys, LongKeyNamesAreShortenedSoThatTheyStillRead) {
    const struct {
        const char* name;
        size_t most;
        const char* shown;
    } cases[] = {
        {"D", 1, "D"},
        {"Space", 5, "Space"},
        {"Space", 3, "Spc"},
        {"Left Shift", 6, "LShift"},
        {"Left Shift", 3, "LSh"},
        {"Keypad 4", 3, "KP4"},
        {"Keypad Enter", 5, "KPEnt"},
        {"Right", 2, "Rt"},
        {"Right Ctrl", 3, "RCt"},
        {"Backspace", 4, "BkSp"},
        {"←", 1, "←"},
        {"CapsLock", 2, "Ca"},
    };
    for (const auto& c : cases) EXPECT_EQ(ShortKeyName(c.name, c.most), c.shown) << c.name << " in " << c.most;
}

TEST(OwnKeys, ThePromptsNameTheKeysThePlayerBound) {
    // The title menu: lanes 2, 3 and 4 move and decide; a name that makes the line too
    // long for the window is shortened.
    {
        ScreenGame s;
        s.platform.UseSettings(Settings("lane2-key = F\nlane3-key = Left Shift\nlane4-key = J\n"));
        s.platform.Script("at 1100 tap key:J");
        RunTitleMenu(s.game);
        EXPECT_TRUE(
            ShowsTexts(s.game, s.game.io.window, {{40, 265, "F OR LShift:SELECT J:DECIDE", 14, Colour::Yellow}}));
    }
    // Names are shortened alike until the line fits the window.
    {
        ScreenGame s;
        s.platform.UseSettings(
            Settings("lane2-key = Keypad Enter\nlane3-key = Keypad Backspace\nlane4-key = Right Shift\n"));
        s.platform.Script("at 1100 tap V");  // the game's own V, whatever key makes it
        RunTitleMenu(s.game);
        const std::string shown = KeyPrompt(s.game.io, "{2} OR {3}:SELECT {4}:DECIDE", KeyRole::Menu, 280, 14);
        EXPECT_LE(s.game.io.text.Width(shown, 14), 280);
        EXPECT_EQ(shown, "KPE OR KPB:SELECT RSh:DECIDE");  // about 30 characters fit
        EXPECT_TRUE(ShowsTexts(s.game, s.game.io.window, {{40, 265, shown, 14, Colour::Yellow}}));
    }
    // "Z:BACK TO TITLE" names lane 1's key, and that key, not Z, goes back.
    {
        ScreenGame s;
        s.platform.UseSettings(Settings("lane1-key = D\n"));
        s.platform.Script("at 1100 tap key:Z; at 1500 tap key:D");
        ShowRanking(s.game);
        EXPECT_GE(s.platform.Now(), 1500u);
        EXPECT_TRUE(ShowsTexts(s.game, s.game.io.window, {{100, 300, "D:BACK TO TITLE", 12, Colour::Yellow}}));
    }
}

TEST(OwnKeys, TheResultsNameTheKeyOrTheButtonThatGoesOn) {
    const struct {
        const char* settings;
        const char* hit;   // strikes the note
        const char* goOn;  // leaves the results
        const char* prompt;
    } cases[] = {
        {"", "Z", "Z", "Push [Z] Key To Next"},
        {"lane1-key = D", "key:D", "key:D", "Push [D] Key To Next"},
        {"lane1-key = Space", "key:Space", "key:Space", "Push [Space] Key To Next"},
        // Played on a controller: its decide button is named, and it goes on.
        {"", "pad:dpleft", "pad:south", "Push [A] Key To Next"},
        {"", "pad:dpleft", "pad:start", "Push [A] Key To Next"},
        // East is Z on the menus, and goes on as it always did.
        {"", "pad:dpleft", "pad:east", "Push [A] Key To Next"},
    };
    for (const auto& c : cases) {
        OneNoteSong song(c.settings);
        song.platform.Script("at " + std::to_string(song.Due(8) + 10) + " tap " + c.hit + "; at 5000 tap " + c.goOn);
        song.platform.SetTimeLimit(20000);
        song.Play();
        EXPECT_EQ(song.game.play.GreatCount, 1) << c.prompt;
        EXPECT_GE(song.platform.Now(), 5000u) << c.prompt;
        EXPECT_TRUE(ShowsTexts(song.game, song.game.io.window, {{80, 270, c.prompt, 12, Colour::White}})) << c.prompt;
    }
}

TEST(OwnKeys, AControllersSouthAndStartGoOnFromEveryScreenThatWaitsForZ) {
    for (const char* button : {"pad:south", "pad:start"}) {
        // The results, the ranking and the record screen.
        OneNoteSong song;
        song.platform.Script(std::string("at 5000 tap ") + button);
        song.platform.SetTimeLimit(20000);
        song.Play();
        EXPECT_GE(song.platform.Now(), 5000u) << button;

        ScreenGame ranking(5000);
        ranking.platform.Script(std::string("at 1500 tap ") + button);
        ShowRanking(ranking.game);
        EXPECT_EQ(ranking.Effects("wav/02.wav"), 1) << button;

        ScreenGame records(5000);
        records.platform.Script(std::string("at 1500 tap ") + button);
        ShowRecords(records.game);
        EXPECT_EQ(records.Effects("wav/02.wav"), 1) << button;
    }
    // A button that went down in the song (south is lane 4 there) does not leave the
    // results by being held on: it goes on once released and pressed again.
    OneNoteSong held;
    held.platform.Script("at " + std::to_string(held.Due(14)) + " press pad:south; at 5000 release pad:south");
    held.platform.SetTimeLimit(8000);
    EXPECT_THROW(held.Play(), HeadlessTimeout);
}

namespace {

// The song's first step as the window showed it, the song played to its end.
Surface FirstStepFrame(OneNoteSong& song) {
    Surface frame;
    song.platform.onPresent = [&](const Surface& window, uint32_t) {
        if (frame.Width() == 0 && song.game.play.StepCount == 1) frame = window;
    };
    song.platform.Script("at 5000 tap Z");
    song.Play();
    return frame;
}

}  // namespace

TEST(OwnKeys, ARingShowsItsLanesKeyAndTheDefaultRingsAreTheBuiltInOnes) {
    const auto firstFrame = [](const std::string& settings, bool relabelTwice = false) {
        OneNoteSong song(settings);
        if (relabelTwice) {
            song.platform.UseSettings(Settings("lane1-key = D\nlane3-key = Space"));
            LabelLaneRings(song.game);
            song.platform.UseSettings(Settings(settings));
        }
        LabelLaneRings(song.game);
        return FirstStepFrame(song);
    };
    const Surface builtIn = [] {
        OneNoteSong song;  // the sheets as the game starts with them, never relabelled
        return FirstStepFrame(song);
    }();
    ASSERT_EQ(builtIn.Width(), WindowSize);

    // No settings: pixel for pixel the built-in rings, even after other keys were shown.
    EXPECT_TRUE(SamePixels(firstFrame(""), builtIn));
    EXPECT_TRUE(SamePixels(firstFrame("", true), builtIn));

    // Lane 1 on D: its ring holds a green letter of its own, the other rings are unchanged.
    const Surface bound = firstFrame("lane1-key = D");
    const Surface ringD = RingOnScreen(bound, 0), ringZ = RingOnScreen(builtIn, 0);
    EXPECT_FALSE(SamePixels(ringD, ringZ));
    int green = 0;
    for (int y = 8; y < 24; ++y)
        for (int x = 8; x < 24; ++x) green += ringD.At(x, y) == Colour::Green;
    EXPECT_GT(green, 20) << "the letter is drawn inside the ring";
    for (int y = 0; y < ChipCell; ++y)
        for (int x = 0; x < ChipCell; ++x) {
            if (OnDiscOutline(x, y)) {
                ASSERT_EQ(ringD.At(x, y), Colour::Green) << "the ring is kept";
            }
        }
    for (int lane = 1; lane < 5; ++lane)
        EXPECT_TRUE(SamePixels(RingOnScreen(bound, lane), RingOnScreen(builtIn, lane))) << lane;
}
