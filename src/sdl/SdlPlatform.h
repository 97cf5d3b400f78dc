// Room sdl/: the desktop's Platform on SDL2: the window, the keyboard, game controllers and
// joysticks, the message box, and the sound in sdl/sound/. It implements platform/ and uses
// files/ and settings/; only main() takes it.
//
// The real platform: one SDL window, the keyboard, SDL's millisecond clock, and the
// game's sound through SdlSound. The only file that talks to SDL's window and event APIs.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/InputLatches.h"
#include "platform/Platform.h"
#include "platform/Surface.h"
#include "sdl/ServerClock.h"
#include "sdl/XEvents.h"
#include "settings/PlayerSettings.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
class Controllers;
class SdlSound;
class TextPainter;
union SDL_Event;
struct SDL_KeyboardEvent;
struct SDL_Rect;

// Thrown when no video driver can show the player a window; what() is the one sentence
// that tells the player so.
struct NoDisplay : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class SdlPlatform : public Platform {
public:
    static constexpr int DrawSize = 320;

    // Opens the window (320 x 320 drawn, shown at an integer scale that fits the display)
    // with this caption. Alt+Enter and F11 switch between the window and full screen,
    // where the picture is scaled by the largest whole number that fits, centred on black. Only X11 or Wayland
    // is used, or the video driver named in SDL_VIDEODRIVER; throws NoDisplay when none of them can open (with
    // SDL's reason), and std::runtime_error when no window can be opened. A display that does not answer
    // within 10 seconds ends the process (see Watchdog.h). `applicationTitle` titles message boxes that have no
    // title of their own. The keys and buttons are read through `settings`; `controllerMappings` names the
    // player's file of game controller mappings (none when empty or missing).
    SdlPlatform(const std::string& caption, std::string applicationTitle, const PlayerSettings& settings = {},
                const std::string& controllerMappings = "");
    ~SdlPlatform() override;
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    // The tick (SDL's clock) at which the latest press of this lane key was received.
    uint32_t LastPressTick(int lane) const { return lastPressTick_[lane]; }
    int Scale() const { return scale_; }
    bool FullScreen() const { return fullScreen_; }
    bool HasAudio() const;
    // How many game controllers and joysticks are plugged in and open.
    int ControllerCount() const;
    // What the platform said on standard error as it opened (no sound, the controller
    // mappings file refused or cut short), one sentence each, for the game's window too.
    std::vector<std::string> Notices() const;

    uint32_t TickCount() override;
    bool PumpEvents() override;
    void Idle(int ms) override;
    bool LaneKeyDown(int lane) override;
    bool EscapeDown() override;
    bool GoOnDown() override;
    std::string KeyLabel(int key, KeyRole role) override;
    bool PeekLaneKey(int lane) override;
    bool PeekEscape() override;
    std::vector<LanePress> TakeLanePresses() override;
    bool LanePressWaiting() override;
    void SetSongPlaying(bool playing) override;
    int RefreshRate() override;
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
    uint32_t MusicStartTick() override;
    void PrepareStems(const std::vector<std::string>& paths, uint32_t startTick) override;
    StemsReport StemsReady() override;
    void StemsSetVolume(int percent) override;
    void StemsStop() override;
    void SetStopKeeper(std::function<int()> keep) override;
    bool StartAside(std::function<void()> work) override;

private:
    void OpenDisplay(bool driverNamed, const std::string& display);
    void TellNoSound();

    void HandleEvent(const SDL_Event& event);
    void ComeForwardWhenAsked();
    void TakeKeyEvents();
    bool QueryKey(int key);
    // Puts `frame` on the screen; Redraw shows it again after the window changed.
    void ShowFrame(const Surface& frame);
    void Redraw();
    // The size the picture is drawn into: the window's, or its renderer's output.
    void OutputSize(int& w, int& h) const;
    // The picture's place in an output of w x h, at the largest whole scale that fits.
    static SDL_Rect Placement(int w, int h, int& scale);
    // The picture's pixel under the window point (x, y); false outside the picture.
    bool PicturePoint(int x, int y, int& px, int& py) const;
    void ForgetKeys();
    bool TogglesFullScreen(const SDL_KeyboardEvent& key) const;
    void ToggleFullScreen();
    // The game's own box in the window, for when the system's cannot be shown. Waits,
    // serving the window, until OK (V, Enter, Space or a click on the button) or the close
    // box.
    void ShowOwnMessageBox(const std::string& text, MessageIcon icon, const std::string& title);

    std::string applicationTitle_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int scale_ = 1;
    bool fullScreen_ = false;
    // Full screen made by laying the window over the display (no window manager), and the
    // window's place and size to give back.
    bool filledByHand_ = false;
    struct {
        int x = 0, y = 0, w = 0, h = 0;
    } windowed_;
    bool closed_ = false;
    Surface shown_{DrawSize, DrawSize};  // the picture last presented
    const Surface* onScreen_ = nullptr;  // what the window shows: shown_, or it with a message box
    PlayerSettings settings_;
    InputLatches latches_;  // Z X C V B, Escape, going on, from the keyboard and the controllers
    InputDevice lastDevice_ = InputDevice::Keyboard;  // what made the latest game key
    uint32_t keysPumpedAt_ = 0;                       // the tick at which TakeKeyEvents last asked the display
    bool keysPumped_ = false;
    std::unique_ptr<Controllers> controllers_;
    std::array<uint32_t, 5> lastPressTick_{};
    // The X server's clock, from the stamps on its events; the stamp of the key going down
    // whose SDL event comes next; the connection to wait on (closed when not on X11).
    ServerClock serverClock_;
    std::optional<uint32_t> serverKeyTime_;
    ServerConnection serverConnection_;
    std::unique_ptr<SdlSound> sound_;
    std::unique_ptr<TextPainter> boxText_;
    std::vector<std::string> notices_;
};
