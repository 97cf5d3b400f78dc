// Room headless/: the test twin of the desktop's Platform. It implements platform/ and uses
// files/ and settings/; tests, benchmarks and tools take it, the game never does.
//
// A platform without a window or sound: a virtual clock that moves only when the game
// idles, keys played from a script, and a record of everything the game asked for.
// The whole game runs on it in tests, in milliseconds of real time.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/InputLatches.h"
#include "platform/Platform.h"
#include "platform/Surface.h"
#include "settings/PlayerSettings.h"

// Key names for scripts: the five lanes, then Escape.
constexpr int KeyEscape = 5;

// Thrown when the virtual clock passes the limit set for a test, so a game waiting for a
// key that never comes fails the test instead of hanging it.
struct HeadlessTimeout : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class HeadlessPlatform : public Platform {
public:
    struct Message {
        uint32_t tick;
        std::string text;
        MessageIcon icon;
        std::string title;
    };
    struct PreparedMusic {
        uint32_t tick;  // when it was asked for
        std::string path;
        uint32_t startTick;  // when it is to start
    };
    struct PreparedStems {
        uint32_t tick;  // when they were asked for
        std::vector<std::string> paths;
        uint32_t startTick;  // when they are to start
    };
    struct Sound {
        uint32_t tick;
        // "effect", "midi", "midi-stop", "mp3-open", "mp3-play", "mp3-volume", "mp3-stop", ...,
        // "stems-ready", "stems-volume", "stems-stop"
        std::string command;
        std::string argument;
    };

    explicit HeadlessPlatform(uint32_t startTick = 1000);

    // --- Script -------------------------------------------------------------
    // Key events at absolute virtual times (milliseconds). key: 0..4 lanes, KeyEscape.
    void Press(uint32_t at, int key);
    void Release(uint32_t at, int key);
    // Press at `at`, release `length` ms later.
    void Tap(uint32_t at, int key, uint32_t length = 30);
    // Parses lines such as "at 1200 press C; at 1250 release C; at 2000 tap V".
    // Keys: Z X C V B ESC (the game's own keys, whatever the settings), key:NAME (a key of
    // the keyboard by its name, read through the settings: key:A, key:Space),
    // pad:BUTTON (a game controller's button: pad:south, pad:dpleft, pad:start) and
    // joy:N (button N of a plain joystick). "at 3000 unplug pad" and "at 4000 plug pad"
    // (or joy) take a controller away and give it back; it starts plugged in.
    // Throws std::invalid_argument on a malformed script.
    void Script(const std::string& text);
    // The player's settings through which keys and buttons are read (the defaults until
    // this is called).
    void UseSettings(const PlayerSettings& settings) { settings_ = settings; }
    // Uses the window's close box at this virtual time.
    void CloseAt(uint32_t at) { closeAt_ = at; }
    // The virtual clock may not pass this time (HeadlessTimeout).
    void SetTimeLimit(uint32_t at) { timeLimit_ = at; }
    // The next Mp3Open calls fail with this error number.
    void FailMp3Open(int errorNumber) { mp3FailError_ = errorNumber; }
    // StemsReady reports this stem as one that could not be opened, with this reason (a
    // stem whose file is missing is reported so anyway).
    void FailStem(const std::string& path, const std::string& reason) { stemFailures_[path] = reason; }
    // Each Present moves the virtual clock on by this many milliseconds, as showing a
    // frame takes time in a real window (0 by default).
    void SetPresentCost(int ms) { presentCost_ = ms; }

    // --- What happened ------------------------------------------------------
    uint32_t Now() const { return now_; }
    const std::vector<Message>& Messages() const { return messages_; }
    const std::vector<Sound>& Sounds() const { return sounds_; }
    std::vector<Sound> SoundsOf(const std::string& command) const;
    // Music made ready ahead (kept apart from Sounds: it makes no sound by itself here).
    const std::vector<PreparedMusic>& Prepared() const { return prepared_; }
    const std::vector<PreparedStems>& PreparedStemSets() const { return preparedStems_; }
    const std::vector<std::string>& Captions() const { return captions_; }
    const std::string& Caption() const { return caption_; }
    // The last surface handed to Present, and how many times it was called.
    const Surface& LastFrame() const { return lastFrame_; }
    int PresentCount() const { return presentCount_; }
    int LaneQueries(int lane) const { return queries_[lane]; }
    bool KeyHeld(int key) const { return latches_.Held(key); }
    bool SongPlaying() const { return songPlaying_; }

    // --- Platform -----------------------------------------------------------
    uint32_t TickCount() override;
    bool PumpEvents() override;
    void Idle(int ms) override;
    bool LaneKeyDown(int lane) override;
    bool EscapeDown() override;
    bool GoOnDown() override;
    std::string KeyLabel(int key, KeyRole role) override;
    bool PeekLaneKey(int lane) override;
    bool PeekEscape() override;
    // A scripted press is made at its scripted time, however late the game reads it.
    std::vector<LanePress> TakeLanePresses() override;
    bool LanePressWaiting() override;
    void SetSongPlaying(bool playing) override { songPlaying_ = playing; }
    void SetCaption(const std::string& text) override;
    void Present(const Surface& window) override;
    void ShowMessage(const std::string& text, MessageIcon icon, const std::string& title) override;
    void PlayEffect(const std::string& path) override;
    void PlayMidi(const std::string& path) override;
    void Mp3Init() override;
    bool Mp3Open(const std::string& path) override;
    int Mp3LastError() override;
    void Mp3Play() override;
    void Mp3SetVolume(int left, int right) override;
    void Mp3Stop() override;
    void Mp3Free() override;
    void PrepareMusic(const std::string& path, uint32_t startTick) override;
    // Stems are "opened" as Mp3Open opens a file: those that exist and have no scripted
    // failure play.
    void PrepareStems(const std::vector<std::string>& paths, uint32_t startTick) override;
    StemsReport StemsReady() override;
    void StemsSetVolume(int percent) override;
    void StemsStop() override;

private:
    // Where a scripted event comes from: the game's keys directly, or a key or button
    // read through the settings.
    enum class Source { GameKey, Keyboard, Pad, Joystick };
    enum class Action { Press, Release, Unplug, Plug };
    struct KeyEvent {
        uint32_t at;
        Source source;
        int code;  // game key, key code, button
        Action action;
    };

    void Add(const KeyEvent& event);
    void Apply(const KeyEvent& event);
    void ApplyDueEvents();
    bool QueryKey(int key);
    void Record(const std::string& command, const std::string& argument = "");
    void AdvanceTo(uint32_t target);

    uint32_t now_;
    std::vector<KeyEvent> events_;  // kept sorted by time, stable
    size_t nextEvent_ = 0;
    InputLatches latches_;
    PlayerSettings settings_;
    InputDevice lastDevice_ = InputDevice::Keyboard;
    bool songPlaying_ = false;
    bool padPlugged_ = true;
    bool joystickPlugged_ = true;
    int queries_[5] = {};
    std::optional<uint32_t> closeAt_;
    std::optional<uint32_t> timeLimit_;
    std::optional<int> mp3FailError_;
    int mp3LastError_ = 0;
    std::vector<Message> messages_;
    std::vector<Sound> sounds_;
    std::vector<PreparedMusic> prepared_;
    std::vector<PreparedStems> preparedStems_;
    bool stemsTaken_ = true;
    std::map<std::string, std::string> stemFailures_;
    std::vector<std::string> captions_;
    std::string caption_;
    Surface lastFrame_;
    int presentCount_ = 0;
    int presentCost_ = 0;
};
