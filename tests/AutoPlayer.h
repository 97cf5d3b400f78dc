// A headless platform that plays songs by itself, for the game-mode and whole-game tests.
// When a song's step clock starts (the chart's caption is set, right before the clock
// starts), it taps the planned number of notes on time for a GREAT, then Z on the result
// screen, then the keys the plan gives for the screens that follow the song. It can also
// keep copies of the window at given times.
#pragma once

#include <deque>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Game.h"
#include "chart/ChartScrambler.h"
#include "chart/ChartText.h"
#include "headless/HeadlessPlatform.h"
#include "play/StepClock.h"

namespace autoplay {

constexpr int AllNotes = 1 << 30;

struct SongPlan {
    int hits = AllNotes;        // the first `hits` notes are hit; the others are left to pass
    bool resultsScreen = true;  // false for a song that fails: no Z for the result screen
    // Keys for the screens after the song, from two seconds after its last step: letters
    // are taps 200 ms apart; "12s" waits twelve seconds. Example: "V", "10s XV 1s Z".
    std::string after;
    bool late = false;  // hit every note as late as it counts, for the fewest points
};

class AutoPlayer : public HeadlessPlatform {
public:
    using HeadlessPlatform::HeadlessPlatform;

    // The game whose loaded chart is played, when the test holds it; otherwise the charts
    // written with WriteChart are recognised by their captions.
    const Game* game = nullptr;
    std::map<std::string, LoadedChart> charts;
    std::deque<SongPlan> plans;
    int songsStarted = 0;
    std::vector<std::string> lists;  // the SelectList each song was chosen from (with a game)
    std::vector<Surface> snapshots;  // the window at the times given to SnapshotAt

    // Writes a chart into the data folder (scrambled when its name ends in ".sdx") and
    // remembers it by its caption.
    void WriteChart(const std::string& dataPath, const std::string& name, const std::string& text) {
        std::ofstream out(dataPath + name, std::ios::binary);
        if (name.ends_with(".sdx"))
            out << ScrambleChart(text, 0x5A) << "\r\n";
        else
            out << text;
        LoadedChart chart;
        if (ParseChartText(text, chart) == ChartFault::None) charts[chart.ChartCaption] = chart;
    }

    void SnapshotAt(uint32_t at) { snapshotTimes_.push_back(at); }

    void SetCaption(const std::string& text) override {
        HeadlessPlatform::SetCaption(text);
        if (plans.empty()) return;
        if (game && text == game->chart.ChartCaption)
            PlaySong(game->chart);
        else if (!game && charts.count(text))
            PlaySong(charts.at(text));
    }

    bool PumpEvents() override {
        // The window has just been shown if it changed, so the last frame is current.
        while (!snapshotTimes_.empty() && TickDiff(Now(), snapshotTimes_.front()) >= 0) {
            snapshots.push_back(LastFrame());
            snapshotTimes_.pop_front();
        }
        return HeadlessPlatform::PumpEvents();
    }

    // Taps `keys` (in the notation of SongPlan::after) from `at`; returns the time after.
    uint32_t Keys(uint32_t at, const std::string& keys) {
        size_t i = 0;
        while (i < keys.size()) {
            const char c = keys[i];
            if (c >= '0' && c <= '9') {
                size_t end = i;
                while (end < keys.size() && keys[end] >= '0' && keys[end] <= '9') ++end;
                at += static_cast<uint32_t>(std::stoul(keys.substr(i, end - i))) * 1000;
                i = end + 1;  // the "s"
                continue;
            }
            const auto lane = std::string_view("ZXCVB").find(c);
            if (lane != std::string_view::npos) {
                Tap(at, static_cast<int>(lane), 20);
                at += 200;
            }
            ++i;
        }
        return at;
    }

private:
    // The due times of steps 0..TotalSteps, the clock having started at `start`.
    static std::vector<uint32_t> StepTimes(const LoadedChart& chart, uint32_t start) {
        std::vector<uint32_t> due;
        for (int32_t t : StepStartTimes(chart)) due.push_back(start + static_cast<uint32_t>(t));
        return due;
    }

    // Early in the note's own step: GREAT. Late: in the next step (OK, 50 points), or,
    // when the next step holds a note of the same lane (which that press would take) or
    // the note is the last, at the end of its own step (GOOD without a combo, 100).
    static uint32_t HitTime(const LoadedChart& chart, const std::vector<uint32_t>& due, int step, bool late) {
        const auto s = static_cast<size_t>(step);
        if (!late) return due[s] + 5;
        const bool nextTakesIt = s + 1 >= due.size() - 1 || chart.NoteSteps[s + 1] == chart.NoteSteps[s];
        return nextTakesIt ? due[s + 1] - 10 : due[s + 1] + 5;
    }

    void PlaySong(const LoadedChart& chart) {
        const SongPlan plan = plans.front();
        plans.pop_front();
        ++songsStarted;
        if (game) lists.push_back(game->SelectList);
        const std::vector<uint32_t> due = StepTimes(chart, Now());
        int hit = 0;
        for (int step = 1; step < chart.TotalSteps && hit < plan.hits; ++step) {
            const uint8_t lane = chart.NoteSteps[static_cast<size_t>(step)];
            if (lane == 0) continue;
            Tap(HitTime(chart, due, step, plan.late), lane - 1, 20);
            ++hit;
        }
        const uint32_t end = due.back();
        if (plan.resultsScreen) Tap(end + 1500, KeyZ, 20);
        Keys(end + 2000, plan.after);
    }

    std::deque<uint32_t> snapshotTimes_;
};

// A chart at 120 BPM (125 ms steps) with `notes` notes, one on every other step from step
// 1 on, cycling through the five lanes; the last note stands on the last step.
inline std::string FixtureChart(const std::string& title, int notes, const std::string& music = "song.mid") {
    std::string body;
    for (int i = 0; i < notes; ++i) body += std::string(".") + "ZXCVB"[i % 5];
    return title + "\r\n" + music + "\r\n\r\n\r\n\r\n0,120\r\n" + body + "\r\n";
}

}  // namespace autoplay
