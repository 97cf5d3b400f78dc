// Room platform/: the contract the game is written against. The Platform interface (clock,
// keys, window, message boxes, sound), the key latches both platforms keep, Io and its
// waiting loops, Surface and its drawing, and the text painter. It uses files/ for the
// game's folders and nothing else of the game; sdl/ and headless/ implement it.
//
// The narrow contact between the game and the outside world: clock, keys, window,
// message boxes and sound. SdlPlatform is the real one; HeadlessPlatform runs the
// game on a virtual clock with scripted keys for the tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/InputLatches.h"

class Surface;

enum class MessageIcon { None, Warning };

// The key that goes on from a screen that waits (the results, the ranking): lane 1's key
// (Z), and a game controller's decide buttons too. Lanes are 0..4, Escape 5.
constexpr int GoOnKey = 6;
// What a key is named for: a lane of the playfield (its ring) or a move on the menus,
// which a game controller makes with other buttons than its lanes.
enum class KeyRole { Lane, Menu };
// What the player last pressed a game key with.
enum class InputDevice { Keyboard, Pad, Joystick };

// What became of an own song's stems made ready by PrepareStems: how many play, and each
// file that could not be opened, with one sentence why.
struct StemsReport {
    struct Problem {
        std::string path;
        std::string reason;
    };
    int playing = 0;
    std::vector<Problem> problems;
};

class Platform {
public:
    virtual ~Platform() = default;

    // Milliseconds, 32 bits, wrapping. Take differences with TickDiff.
    virtual uint32_t TickCount() = 0;
    // Handles pending window events (painting, the close box). Returns false once the
    // window's close box has been used; the caller then runs the shutdown steps.
    virtual bool PumpEvents() = 0;
    // Gives the processor back for at most ms milliseconds; returns early on key input
    // or a window event.
    virtual void Idle(int ms) = 0;

    // Lane keys 0..4 are Z X C V B. True when the key is down now, or was pressed at some
    // moment since the previous query of that same key (so a short tap is seen once).
    virtual bool LaneKeyDown(int lane) = 0;
    virtual bool EscapeDown() = 0;
    // A game controller's decide button (south or Start) on the menus, down now or pressed
    // since the previous query: a waiting screen goes on with it as with lane 1's key.
    virtual bool GoOnDown() { return false; }
    // What the player presses for game key `key` (0..4, GoOnKey) in this role, named for
    // the screens: the key bound to it, or the button while a game controller or joystick
    // is what the player used last. Empty when the platform does not know (the screens
    // then show the game's own letter).
    virtual std::string KeyLabel(int key, KeyRole role) {
        (void)key;
        (void)role;
        return "";
    }
    // The same answers without using a press up and without reading new input: what the
    // screen shows of a key (the lane markers) and a look at Escape never take a press from
    // the one who judges it.
    virtual bool PeekLaneKey(int lane) = 0;
    virtual bool PeekEscape() = 0;
    // The play loop's reading of the lanes: every lane press not yet handed over, oldest
    // first, each with the tick at which its key went down (as near to the moment it was
    // made as the platform can tell); each press is handed over once.
    virtual std::vector<LanePress> TakeLanePresses() = 0;
    // Reads new input and tells whether a lane press waits to be taken: the loop asks
    // before it sleeps, as a press already read wakes nothing.
    virtual bool LanePressWaiting() = 0;
    // Whether a song is being played: a game controller's buttons are its lanes then, and
    // move the menus otherwise. The keyboard's keys are the same everywhere.
    virtual void SetSongPlaying(bool playing) { (void)playing; }

    // The display's refresh rate in frames a second; 0 when it cannot be told.
    virtual int RefreshRate() { return 0; }
    virtual void SetCaption(const std::string& text) = 0;
    // Shows the finished 320 x 320 window surface.
    virtual void Present(const Surface& window) = 0;
    // A modal box with one OK button. An empty title means the application's title.
    virtual void ShowMessage(const std::string& text, MessageIcon icon, const std::string& title) = 0;

    // Plays a wave file once; starting an effect ends the one still playing. A missing
    // file is silent.
    virtual void PlayEffect(const std::string& path) = 0;
    // Stops and closes any MIDI piece; with a non-empty path, opens it and plays it from
    // its start. Errors give silence.
    virtual void PlayMidi(const std::string& path) = 0;

    // MP3 music. Mp3Open returns false when the file was not opened; Mp3LastError then
    // gives a number for the message.
    virtual void Mp3Init() = 0;
    virtual bool Mp3Open(const std::string& path) = 0;
    virtual int Mp3LastError() = 0;
    virtual void Mp3Play() = 0;
    virtual void Mp3SetVolume(int left, int right) = 0;
    virtual void Mp3Stop() = 0;
    virtual void Mp3Free() = 0;

    // Music made ready while the game waits: the MIDI or MP3 file (by its name's ending)
    // is opened and decoded (in the background, or before it returns) and starts by
    // itself at `startTick`. PlayMidi, or
    // Mp3Open and Mp3Play, for the same file afterwards find it ready, and an MP3 that
    // cannot be opened reports its error from Mp3Open as ever. Without such support it
    // does nothing and the music starts when asked.
    virtual void PrepareMusic(const std::string& path, uint32_t startTick) {
        (void)path;
        (void)startTick;
    }
    // The tick at which the music just started by PlayMidi or Mp3Play, or the stems taken
    // by StemsReady, began to sound (its first samples handed to the sound device), for the
    // step clock to start with it. Without music, or without a sound device, the current
    // tick.
    virtual uint32_t MusicStartTick() { return TickCount(); }

    // An own song's music: several files (its stems: Ogg Vorbis, Opus or MP3, told apart by
    // their content) that play together. PrepareStems opens them and decodes their start in
    // the background, and they start by themselves together, each on its first sample, at
    // `startTick` (at once when it has passed); stems made ready earlier play on until then.
    // StemsReady then waits (a moment at most: the files were opened while the game waited)
    // and tells which play and which could not be opened and why; the others play without
    // them, and when none can, nothing starts and the song has no music to play. After it,
    // MusicStartTick tells when they started.
    virtual void PrepareStems(const std::vector<std::string>& paths, uint32_t startTick) = 0;
    virtual StemsReport StemsReady() = 0;
    // Volume 0..100 of the stems (100: as the files are, mixed with the headroom they need).
    virtual void StemsSetVolume(int percent) = 0;
    // Stops the stems, and those being made ready.
    virtual void StemsStop() = 0;

    // Keeps the records when the program is stopped from outside (SIGTERM, SIGINT) while
    // the game cannot answer through its waiting loops: `keep` writes them, possibly from
    // another thread, and returns the exit code. Set once the records are read; an empty
    // function clears it. Without stop signals of its own, a platform ignores it.
    virtual void SetStopKeeper(std::function<int()> keep) { (void)keep; }
    // Starts `work` on a thread of its own and returns at once: true when it did; false
    // when it did not and the caller is to run the work itself (the headless platform,
    // whose virtual clock must not move with the time a decoder takes). Work so started
    // owns everything it touches: the program may end before the work does.
    virtual bool StartAside(std::function<void()> work) {
        (void)work;
        return false;
    }
};

// Difference of two tick counts, correct across a wrap of the 32-bit counter.
inline int32_t TickDiff(uint32_t later, uint32_t earlier) {
    return static_cast<int32_t>(later - earlier);
}

// Thrown to end the program from deep inside a waiting loop, after the shutdown steps
// have run. main() turns it into the exit code.
struct ProgramEnd {
    int exitCode = 0;
};
