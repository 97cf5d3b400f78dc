// Helpers for the song-play tests: a game on the headless platform with a chart filled in
// directly, and a platform that logs every drawn step.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Game.h"
#include "TestSupport.h"
#include "headless/HeadlessPlatform.h"
#include "play/PlayLoop.h"

// Notes as a string of lane digits ('0' empty, '1'..'5'), one character per step; tempo
// entries as (step, bpm), the first one the starting tempo.
inline void FillChart(LoadedChart& chart, const std::string& notes, std::vector<std::pair<int, int>> tempos) {
    chart = LoadedChart{};
    chart.ChartName = "test";
    for (size_t i = 0; i < notes.size(); ++i) {
        chart.NoteSteps[i] = static_cast<uint8_t>(notes[i] - '0');
        chart.NoteCount += notes[i] != '0';
    }
    chart.TotalSteps = static_cast<int16_t>(notes.size());
    for (size_t j = 0; j < tempos.size(); ++j) {
        chart.TempoSteps[j] = static_cast<int16_t>(tempos[j].first);
        chart.TempoValues[j] = static_cast<int16_t>(tempos[j].second);
    }
}

// What the window showed at each drawn step, read when RenderStep hands the frame over.
struct StepFrame {
    int step;
    uint32_t tick;
    int32_t bpm, interval;
    int16_t greatWindow, fractionCounter, life;
};

class LoggingPlatform : public HeadlessPlatform {
public:
    using HeadlessPlatform::HeadlessPlatform;
    void Present(const Surface& window) override {
        HeadlessPlatform::Present(window);
        if (onPresent) onPresent(window, TickCount());
        if (!game || game->play.StepCount == lastStep) return;
        const PlayState& p = game->play;
        lastStep = p.StepCount;
        frames.push_back({p.StepCount, TickCount(), p.Bpm, p.StepInterval, p.GreatWindow, p.FractionCounter, p.Life});
        if (p.StepCount == stallAtStep) Idle(stallMs);
    }
    const StepFrame* Frame(int step) const {
        for (const auto& f : frames)
            if (f.step == step) return &f;
        return nullptr;
    }

    void SetCaption(const std::string& text) override {
        HeadlessPlatform::SetCaption(text);
        captionTick = TickCount();
        if (game) windowAtCaption = game->io.window;
    }

    uint32_t MusicStartTick() override {
        ++musicStartQueries;
        return musicStart ? musicStart() : HeadlessPlatform::MusicStartTick();
    }

    const Game* game = nullptr;
    std::function<void(const Surface&, uint32_t)> onPresent;
    uint32_t captionTick = 0;
    Surface windowAtCaption;  // the ready screen, as it stands when the music starts
    // When set, the tick at which the music is said to have begun to sound (the real
    // platform tells when its first samples reached the sound device).
    std::function<uint32_t()> musicStart;
    int musicStartQueries = 0;
    int lastStep = 0;
    std::vector<StepFrame> frames;
    // Holds the loop up for stallMs when this step is drawn (a slow frame).
    int stallAtStep = -1;
    int stallMs = 0;
};

// Whether the benches made from now on play with smooth motion (the player's choice of
// frames between steps), for tests that must hold either way.
inline bool& BenchesMoveSmoothly() {
    static bool smooth = false;
    return smooth;
}

// A game ready to play a chart: working chip sheet filled, in FREE MODE so that a test
// can leave the song with Escape.
struct PlayBench {
    explicit PlayBench(uint32_t limit = 600000) {
        platform.SetTimeLimit(limit);
        platform.game = &game;
        game.GameMode = FreeMode;
        game.Options.smoothMotion = BenchesMoveSmoothly();
        BltCopy(game.PicChip0, 0, 0, 352, 32, game.PicChip, 0, 0);
    }
    // Starts the clock now and plays to the end.
    void Play() {
        InitPlayState(game);
        start = platform.Now();
        RunPlayLoop(game);
    }
    // The tick at which step n falls due at a steady tempo of `interval` ms.
    uint32_t Due(int n, int interval = 125) const { return start + static_cast<uint32_t>(n * interval); }

    TempAppFolder folder;
    LoggingPlatform platform{1000};
    Game game{platform, folder.Path()};
    uint32_t start = 1000;
};
