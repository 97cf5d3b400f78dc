#include "headless/HeadlessPlatform.h"

#include <algorithm>
#include <sstream>

#include "files/Files.h"

HeadlessPlatform::HeadlessPlatform(uint32_t startTick) : now_(startTick) {}

void HeadlessPlatform::Press(uint32_t at, int key) {
    KeyEvent e{at, key, true};
    auto pos = std::upper_bound(events_.begin() + static_cast<long>(nextEvent_), events_.end(), e,
                                [this](const KeyEvent& a, const KeyEvent& b) { return TickDiff(a.at, b.at) < 0; });
    events_.insert(pos, e);
}

void HeadlessPlatform::Release(uint32_t at, int key) {
    KeyEvent e{at, key, false};
    auto pos = std::upper_bound(events_.begin() + static_cast<long>(nextEvent_), events_.end(), e,
                                [this](const KeyEvent& a, const KeyEvent& b) { return TickDiff(a.at, b.at) < 0; });
    events_.insert(pos, e);
}

void HeadlessPlatform::Tap(uint32_t at, int key, uint32_t length) {
    Press(at, key);
    Release(at + length, key);
}

void HeadlessPlatform::Script(const std::string& text) {
    std::string normalised = text;
    std::replace(normalised.begin(), normalised.end(), ';', '\n');
    std::istringstream lines(normalised);
    std::string line;
    auto keyOf = [](std::string name) {
        std::transform(name.begin(), name.end(), name.begin(), ::toupper);
        if (name == "ESC" || name == "ESCAPE") return static_cast<int>(KeyEscape);
        const std::string lanes = "ZXCVB";
        if (name.size() == 1 && lanes.find(name[0]) != std::string::npos) return static_cast<int>(lanes.find(name[0]));
        throw std::invalid_argument("unknown key in script: " + name);
    };
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string at, action, key;
        long time = 0;
        if (!(words >> at)) continue;
        if (at != "at" || !(words >> time >> action >> key)) throw std::invalid_argument("bad script line: " + line);
        const int k = keyOf(key);
        if (action == "press")
            Press(static_cast<uint32_t>(time), k);
        else if (action == "release")
            Release(static_cast<uint32_t>(time), k);
        else if (action == "tap")
            Tap(static_cast<uint32_t>(time), k);
        else
            throw std::invalid_argument("bad script action: " + action);
    }
}

std::vector<HeadlessPlatform::Sound> HeadlessPlatform::SoundsOf(const std::string& command) const {
    std::vector<Sound> out;
    for (const auto& s : sounds_)
        if (s.command == command) out.push_back(s);
    return out;
}

void HeadlessPlatform::ApplyDueEvents() {
    while (nextEvent_ < events_.size() && TickDiff(events_[nextEvent_].at, now_) <= 0) {
        const KeyEvent& e = events_[nextEvent_++];
        KeyState& k = keys_[e.key];
        if (e.down && !k.down) k.pressedSinceQuery = true;
        k.down = e.down;
    }
}

bool HeadlessPlatform::QueryKey(int key) {
    ApplyDueEvents();
    KeyState& k = keys_[key];
    const bool result = k.down || k.pressedSinceQuery;
    k.pressedSinceQuery = false;
    return result;
}

void HeadlessPlatform::Record(const std::string& command, const std::string& argument) {
    sounds_.push_back({now_, command, argument});
}

uint32_t HeadlessPlatform::TickCount() {
    return now_;
}

bool HeadlessPlatform::PumpEvents() {
    ApplyDueEvents();
    return !(closeAt_ && TickDiff(now_, *closeAt_) >= 0);
}

void HeadlessPlatform::AdvanceTo(uint32_t target) {
    if (timeLimit_ && TickDiff(target, *timeLimit_) > 0) {
        now_ = *timeLimit_;
        throw HeadlessTimeout("virtual clock passed its limit at " + std::to_string(*timeLimit_) + " ms");
    }
    now_ = target;
}

void HeadlessPlatform::Idle(int ms) {
    // Sleeping until the next key event or close wakes early, like the real platform.
    uint32_t target = now_ + static_cast<uint32_t>(std::max(ms, 1));
    if (nextEvent_ < events_.size() && TickDiff(events_[nextEvent_].at, now_) > 0 &&
        TickDiff(events_[nextEvent_].at, target) < 0)
        target = events_[nextEvent_].at;
    if (closeAt_ && TickDiff(*closeAt_, now_) > 0 && TickDiff(*closeAt_, target) < 0) target = *closeAt_;
    AdvanceTo(target);
    ApplyDueEvents();
}

bool HeadlessPlatform::LaneKeyDown(int lane) {
    if (lane < 0 || lane > 4) return false;
    ++queries_[lane];
    return QueryKey(lane);
}

bool HeadlessPlatform::EscapeDown() {
    return QueryKey(KeyEscape);
}

void HeadlessPlatform::SetCaption(const std::string& text) {
    caption_ = text;
    captions_.push_back(text);
}

void HeadlessPlatform::Present(const Surface& window) {
    lastFrame_ = window;
    ++presentCount_;
    if (presentCost_ > 0) AdvanceTo(now_ + static_cast<uint32_t>(presentCost_));
}

void HeadlessPlatform::ShowMessage(const std::string& text, MessageIcon icon, const std::string& title) {
    messages_.push_back({now_, text, icon, title});
}

void HeadlessPlatform::PlayEffect(const std::string& path) {
    Record("effect", path);
}

void HeadlessPlatform::PlayMidi(const std::string& path) {
    if (path.empty())
        Record("midi-stop");
    else
        Record("midi", path);
}

void HeadlessPlatform::Mp3Init() {
    Record("mp3-init");
}

bool HeadlessPlatform::Mp3Open(const std::string& path) {
    Record("mp3-open", path);
    if (mp3FailError_) {
        mp3LastError_ = *mp3FailError_;
        return false;
    }
    if (!IsRegularFile(path)) {
        mp3LastError_ = 1;
        return false;
    }
    mp3LastError_ = 0;
    return true;
}

int HeadlessPlatform::Mp3LastError() {
    return mp3LastError_;
}
void HeadlessPlatform::Mp3Play() {
    Record("mp3-play");
}
void HeadlessPlatform::Mp3SetVolume(int left, int right) {
    Record("mp3-volume", std::to_string(left) + "," + std::to_string(right));
}
void HeadlessPlatform::Mp3Stop() {
    Record("mp3-stop");
}
void HeadlessPlatform::Mp3Free() {
    Record("mp3-free");
}
void HeadlessPlatform::PrepareMusic(const std::string& path, uint32_t startTick) {
    prepared_.push_back({now_, path, startTick});
}
