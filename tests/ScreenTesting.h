// Shared by the screen and game-mode tests: a game on the headless platform in a fresh
// temporary app folder, key sequences, and checks of texts and colours on the window.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "Game.h"
#include "TestSupport.h"
#include "headless/HeadlessPlatform.h"
#include "platform/Surface.h"
#include "records/Catalogue.h"

namespace screentest {

// A game with the built-in catalogue and hall of fame, whose virtual clock may not run
// longer than `limitMs` (so a screen waiting for a key that never comes fails the test).
struct ScreenGame {
    explicit ScreenGame(uint32_t limitMs = 120000) {
        InitSongTable(game.catalogue);
        InitRanking(game.catalogue);
        platform.SetTimeLimit(platform.Now() + limitMs);
    }

    // Taps the keys of `keys` ("Z", "X", "C", "V"; anything else is a pause) one after
    // another, `gap` ms apart, starting at `start`; returns the time after the last one.
    uint32_t TapKeys(uint32_t start, std::string_view keys, uint32_t gap = 200) {
        uint32_t at = start;
        for (char key : keys) {
            const auto lane = std::string_view("ZXCV").find(key);
            if (lane != std::string_view::npos) platform.Tap(at, static_cast<int>(lane));
            at += gap;
        }
        return at;
    }

    int Effects(const std::string& name) const {
        int count = 0;
        for (const auto& s : platform.SoundsOf("effect"))
            if (s.argument.ends_with(name)) ++count;
        return count;
    }

    TempAppFolder app;
    HeadlessPlatform platform;
    Game game{platform, app.Path()};
};

struct TextAt {
    int x, y;
    std::string text;
    int points;
    Rgb colour;
};

// Paints `texts` in order over `background` and compares the boxes they cover, widened by
// one character to the right (so that a longer text does not pass), with the same pixels
// of `frame`: the texts, their places, sizes and colours must all match.
inline testing::AssertionResult ShowsTexts(Game& game, const Surface& frame, const std::vector<TextAt>& texts,
                                           Rgb background = Colour::Black) {
    Surface expected(frame.Width(), frame.Height(), background);
    for (const auto& t : texts) game.io.text.Print(expected, t.x, t.y, t.text, t.points, t.colour);
    for (const auto& t : texts) {
        const int w = game.io.text.Width(t.text + "M", t.points), h = game.io.text.LineHeight(t.points);
        for (int y = t.y; y < t.y + h; ++y)
            for (int x = t.x; x < t.x + w; ++x)
                if (frame.Contains(x, y) && frame.At(x, y) != expected.At(x, y))
                    return testing::AssertionFailure()
                           << "\"" << t.text << "\" at (" << t.x << ", " << t.y << "): pixel (" << x << ", " << y
                           << ") is " << std::hex << frame.At(x, y) << ", expected " << expected.At(x, y);
    }
    return testing::AssertionSuccess();
}

// Whether any pixel of the rectangle (corners included) has this colour.
inline bool HasColour(const Surface& frame, int x1, int y1, int x2, int y2, Rgb colour) {
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            if (frame.Contains(x, y) && frame.At(x, y) == colour) return true;
    return false;
}

// Runs `body` until the window's close box is used at `at`, to look at the window then.
template <typename Body>
void RunUntilClosed(HeadlessPlatform& platform, uint32_t at, Body body) {
    platform.CloseAt(at);
    EXPECT_THROW(body(), ProgramEnd);
}

}  // namespace screentest
