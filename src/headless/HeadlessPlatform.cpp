/*
 * Plays a scripted game session without a window or sound. Script and Press/Release/Tap put key
 * events into events_, sorted by time. Every read of input first runs ApplyDueEvents, which feeds
 * the events whose tick has come, in order, into the latches. The clock moves only through Idle
 * and Present, both through AdvanceTo, which enforces the time limit. Sound, music, caption and
 * message calls only record what was asked for, stamped with now_, for tests to inspect.
 */
#include "headless/HeadlessPlatform.h"

#include <algorithm>
#include <sstream>

#include "files/Files.h"
#include "settings/InputMap.h"

HeadlessPlatform::HeadlessPlatform(uint32_t startTick) : now_(startTick) {}

namespace {

// Device numbers of the scripted sources in the latches.
constexpr int PadDevice = 0;
// Keyboard events use InputLatches::Keyboard instead, so the three sources never share a latch
// device.
constexpr int JoystickDevice = 1;

}  // namespace

void HeadlessPlatform::Add(const KeyEvent& e) {
    // The search starts at nextEvent_, so an event added for a tick that has passed lands among
    // the pending events and is applied at the next read. Equal ticks keep the order they were
    // added in.
    auto pos = std::upper_bound(events_.begin() + static_cast<long>(nextEvent_), events_.end(), e,
                                [](const KeyEvent& a, const KeyEvent& b) { return TickDiff(a.at, b.at) < 0; });
    events_.insert(pos, e);
}

void HeadlessPlatform::Press(uint32_t at, int key) {
    // The key goes straight to the latches as a game key, without going through the settings.
    Add({at, Source::GameKey, key, Action::Press});
}

void HeadlessPlatform::Release(uint32_t at, int key) {
    Add({at, Source::GameKey, key, Action::Release});
}

void HeadlessPlatform::Tap(uint32_t at, int key, uint32_t length) {
    Press(at, key);
    // With the default length of 30, Tap(2000, 3) presses lane 3 at 2000 and releases it at 2030.
    Release(at + length, key);
}

void HeadlessPlatform::Script(const std::string& text) {
    std::string normalised = text;
    // Semicolons and newlines both end a line, so "at 1 tap Z; at 9 tap X" is two lines.
    std::replace(normalised.begin(), normalised.end(), ';', '\n');
    std::istringstream lines(normalised);
    std::string line;
    auto sourceOf = [](const std::string& name) -> std::pair<Source, int> {
        std::string upper = name;
        std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
        // Only the key name is upper-cased for matching; the action word and "pad"/"joy" are
        // matched as written.
        if (upper == "ESC" || upper == "ESCAPE") return {Source::GameKey, KeyEscape};
        const std::string lanes = "ZXCVB";
        if (upper.size() == 1 && lanes.find(upper[0]) != std::string::npos)
            return {Source::GameKey, static_cast<int>(lanes.find(upper[0]))};
        const auto colon = name.find(':');
        // The prefix is taken from the upper-cased text, so "Key:" and "key:" both work. The part
        // after the colon keeps its case for KeyNamed and ButtonNamed. A name without a colon has
        // an empty kind and reaches the throw.
        const std::string kind = upper.substr(0, colon == std::string::npos ? 0 : colon);
        const std::string what = colon == std::string::npos ? "" : name.substr(colon + 1);
        if (kind == "KEY")
            if (const auto key = KeyNamed(what)) return {Source::Keyboard, key->keycode};
        if (kind == "PAD")
            if (const auto button = ButtonNamed(what)) return {Source::Pad, *button};
        if (kind == "JOY" && !what.empty() && std::all_of(what.begin(), what.end(), ::isdigit))
            return {Source::Joystick, std::stoi(what)};
        throw std::invalid_argument("unknown key in script: " + name);
    };
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string at, action, key;
        long time = 0;
        // A blank line, such as the one after a trailing ';', is skipped. Words after the key are
        // not read.
        if (!(words >> at)) continue;
        if (at != "at" || !(words >> time >> action >> key)) throw std::invalid_argument("bad script line: " + line);
        const auto when = static_cast<uint32_t>(time);
        if (action == "unplug" || action == "plug") {
            if (key != "pad" && key != "joy") throw std::invalid_argument("only pad or joy is plugged: " + line);
            Add({when, key == "pad" ? Source::Pad : Source::Joystick, 0,
                 action == "plug" ? Action::Plug : Action::Unplug});
            continue;
        }
        const auto [source, code] = sourceOf(key);
        if (action == "press") {
            Add({when, source, code, Action::Press});
        } else if (action == "release") {
            Add({when, source, code, Action::Release});
        } else if (action == "tap") {
            Add({when, source, code, Action::Press});
            // A tap written in a script is always 30 ms long, the same as Tap's default.
            Add({when + 30, source, code, Action::Release});
        } else {
            throw std::invalid_argument("bad script action: " + action);
        }
    }
}

std::vector<HeadlessPlatform::Sound> HeadlessPlatform::SoundsOf(const std::string& command) const {
    std::vector<Sound> out;
    for (const auto& s : sounds_)
        if (s.command == command) out.push_back(s);
    return out;
}

// A key or button is read as the real platform reads it: through the settings, and a
// controller's button by whether a song is playing when it goes down.
void HeadlessPlatform::Apply(const KeyEvent& e) {
    const int device = e.source == Source::Pad        ? PadDevice
                       : e.source == Source::Joystick ? JoystickDevice
                                                      : InputLatches::Keyboard;
    // Only Pad and Joystick events are ever plug events, so binding padPlugged_ for the other
    // sources is never written through.
    bool& plugged = e.source == Source::Joystick ? joystickPlugged_ : padPlugged_;
    switch (e.action) {
        case Action::Unplug:
            plugged = false;
            // Releasing every latch of the device keeps a button that was held when the controller
            // went away from staying down.
            latches_.ReleaseDevice(device);
            return;
        case Action::Plug: plugged = true; return;
        case Action::Release:
            // Releases are applied even while unplugged. A game key is released under the same
            // negated code its press used: lane 2 uses -3.
            latches_.Release(device, e.source == Source::GameKey ? -1 - e.code : e.code);
            // The go-on latch is released whether or not the press set it, so it does not matter
            // if songPlaying_ changed while the button was down.
            if (e.source == Source::Pad) latches_.Release(device, GoOnSource(e.code));
            return;
        case Action::Press: break;
    }
    // Presses from an unplugged controller are dropped. Releases above still go through.
    if ((e.source == Source::Pad || e.source == Source::Joystick) && !plugged) return;
    int key = NoGameKey;
    switch (e.source) {
        // The game's own keys are held apart from any key code.
        case Source::GameKey: latches_.Press(device, -1 - e.code, key = e.code, e.at); break;
        case Source::Keyboard:
            latches_.Press(device, e.code, key = GameKeyOfKey(settings_, e.code, 0), e.at);
            break;
        case Source::Pad:
            latches_.Press(device, e.code, key = GameKeyOfButton(settings_, e.code, songPlaying_), e.at);
            // The same button can also press go-on, chosen by songPlaying_ at the moment of the
            // press; key then reports go-on as the last game key pressed.
            if (GoesOn(e.code, songPlaying_)) latches_.Press(device, GoOnSource(e.code), key = GameKeyGoOn, e.at);
            break;
        case Source::Joystick:
            latches_.Press(device, e.code, key = GameKeyOfJoystickButton(settings_, e.code), e.at);
            break;
    }
    // A key that maps to no game key leaves the device whose labels KeyLabel shows unchanged.
    if (key != NoGameKey)
        lastDevice_ = e.source == Source::Pad        ? InputDevice::Pad
                      : e.source == Source::Joystick ? InputDevice::Joystick
                                                     : InputDevice::Keyboard;
}

void HeadlessPlatform::ApplyDueEvents() {
    while (nextEvent_ < events_.size() && TickDiff(events_[nextEvent_].at, now_) <= 0) Apply(events_[nextEvent_++]);
}

bool HeadlessPlatform::QueryKey(int key) {
    ApplyDueEvents();
    return latches_.Query(key);
}

void HeadlessPlatform::Record(const std::string& command, const std::string& argument) {
    sounds_.push_back({now_, command, argument});
}

uint32_t HeadlessPlatform::TickCount() {
    return now_;
}

bool HeadlessPlatform::PumpEvents() {
    ApplyDueEvents();
    // Returns false from the close time on, on every later pump too.
    return !(closeAt_ && TickDiff(now_, *closeAt_) >= 0);
}

void HeadlessPlatform::AdvanceTo(uint32_t target) {
    if (timeLimit_ && TickDiff(target, *timeLimit_) > 0) {
        // The clock stops at the limit before throwing, so Now() read after the catch shows the
        // limit.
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
    // Out-of-range lanes are not counted, which keeps queries_ within its five entries.
    if (lane < 0 || lane > 4) return false;
    ++queries_[lane];
    return QueryKey(lane);
}

bool HeadlessPlatform::EscapeDown() {
    return QueryKey(KeyEscape);
}

bool HeadlessPlatform::GoOnDown() {
    return QueryKey(GameKeyGoOn);
}

std::string HeadlessPlatform::KeyLabel(int key, KeyRole role) {
    ApplyDueEvents();
    // Due events come first because a press may change lastDevice_, which picks the labels.
    return GameKeyLabel(settings_, lastDevice_, key, role);
}

// A look applies the scripted events due now (as the last pump would have), and uses
// nothing up.
bool HeadlessPlatform::PeekLaneKey(int lane) {
    ApplyDueEvents();
    return lane >= 0 && lane <= 4 && latches_.Peek(lane);
}

bool HeadlessPlatform::PeekEscape() {
    ApplyDueEvents();
    return latches_.Peek(KeyEscape);
}

std::vector<LanePress> HeadlessPlatform::TakeLanePresses() {
    ApplyDueEvents();
    return latches_.TakePresses();
}

bool HeadlessPlatform::LanePressWaiting() {
    ApplyDueEvents();
    return latches_.PressWaiting();
}

void HeadlessPlatform::SetCaption(const std::string& text) {
    caption_ = text;
    captions_.push_back(text);
}

void HeadlessPlatform::Present(const Surface& window) {
    lastFrame_ = window;
    ++presentCount_;
    // The cost goes through AdvanceTo, so a Present can also throw HeadlessTimeout.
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
    // The attempt is recorded even when it fails.
    Record("mp3-open", path);
    // mp3FailError_ is never cleared, so every later open fails, and this takes precedence over
    // the file check.
    if (mp3FailError_) {
        mp3LastError_ = *mp3FailError_;
        return false;
    }
    if (!IsRegularFile(path)) {
        mp3LastError_ = 1;
        return false;
    }
    // A success clears any earlier error.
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

void HeadlessPlatform::PrepareStems(const std::vector<std::string>& paths, uint32_t startTick) {
    preparedStems_.push_back({now_, paths, startTick});
    // Lets the next StemsReady report on this new set.
    stemsTaken_ = false;
}

StemsReport HeadlessPlatform::StemsReady() {
    Record("stems-ready");
    StemsReport report;
    // stemsTaken_ starts true, so a call before any PrepareStems, or a second call for the same
    // set, gives an empty report.
    if (stemsTaken_ || preparedStems_.empty()) return report;
    stemsTaken_ = true;
    // Only the latest prepared set is checked, and a scripted failure is reported instead of the
    // file check.
    for (const std::string& path : preparedStems_.back().paths) {
        const auto failure = stemFailures_.find(path);
        if (failure != stemFailures_.end())
            report.problems.push_back({path, failure->second});
        else if (!IsRegularFile(path))
            report.problems.push_back({path, "there is no such file"});
        else
            ++report.playing;
    }
    return report;
}

void HeadlessPlatform::StemsSetVolume(int percent) {
    Record("stems-volume", std::to_string(percent));
}

void HeadlessPlatform::StemsStop() {
    Record("stems-stop");
}
