#include "sdl/SdlPlatform.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/Text.h"
#include "sdl/Controllers.h"
#include "sdl/DisplayLoss.h"
#include "sdl/MessageBox.h"
#include "sdl/ScaledPicture.h"
#include "sdl/SingleCopy.h"
#include "sdl/Watchdog.h"
#include "sdl/WindowManager.h"
#include "sdl/XEvents.h"
#include "sdl/sound/SdlSound.h"
#include "settings/InputMap.h"

namespace {

constexpr int DrawSize = SdlPlatform::DrawSize;
constexpr int DecideLane = 3;  // V
// How long the display has to answer before the start gives up, and how often a refused
// connection is tried, with growing pauses between the attempts.
constexpr std::chrono::milliseconds DisplayAnswerLimit{10000};
constexpr int DisplayAttempts = 4;
constexpr std::chrono::milliseconds DisplayRetryPause{300};

// "VQ_RENDERER=accelerated" draws through SDL's accelerated renderer (OpenGL where the
// machine has it) instead of on the processor.
bool AcceleratedWanted() {
    const char* choice = SDL_getenv("VQ_RENDERER");
    return choice && std::string(choice) == "accelerated";
}

// The largest whole scale at which the window fits comfortably on the display.
int ChooseScale() {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
    const int fit = std::min((usable.h * 85 / 100) / DrawSize, (usable.w * 85 / 100) / DrawSize);
    return std::clamp(fit, 1, 4);
}

// The display the window goes to: DISPLAY, or WAYLAND_DISPLAY; empty without either.
std::string DisplayName() {
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = SDL_getenv(variable); value && *value) return value;
    return "";
}

// A lost X display ends the game as its close box does (see DisplayLoss.h).
void WatchForDisplayLoss(const std::string& display) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::string(driver) == "x11") display_loss::Watch(display);
}

// Asks the game to close as its close box does; safe from any thread.
void PushCloseEvent() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
    WakeServerWait();
}

}  // namespace

// Connects to the display. A busy display server can refuse a connection now and take the
// next one, so a failure is tried again a few times before the player is told SDL's
// reason.
void SdlPlatform::OpenDisplay(bool driverNamed, const std::string& display) {
    for (int attempt = 1;; ++attempt) {
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) return;
        const std::string reason = SDL_GetError();
        if (driverNamed) throw std::runtime_error("Cannot open the window: " + reason);
        if (display.empty())
            throw NoDisplay(
                "no display: set DISPLAY or WAYLAND_DISPLAY to the desktop the game should open its window on, or "
                "name a video driver in SDL_VIDEODRIVER.");
        if (attempt == DisplayAttempts)
            throw NoDisplay("no window could be opened on the display " + display + " (" + reason + ").");
        SDL_Delay(static_cast<uint32_t>(DisplayRetryPause.count()) * attempt);
    }
}

void SdlPlatform::SetStopKeeper(std::function<int()> keep) {
    if (keep)
        watchdog::SetStopHandling(PushCloseEvent, std::move(keep));
    else
        watchdog::SetStopHandling({}, {});
}

// A detached thread: when the program ends first, the work is dropped with the process.
bool SdlPlatform::StartAside(std::function<void()> work) {
    try {
        std::thread(std::move(work)).detach();
        return true;
    } catch (const std::system_error&) {
        return false;  // no thread to be had: the caller runs the work itself
    }
}

SdlPlatform::SdlPlatform(const std::string& caption, std::string applicationTitle, const PlayerSettings& settings,
                         const std::string& controllerMappings)
    : applicationTitle_(std::move(applicationTitle)), settings_(settings) {
    const bool accelerated = AcceleratedWanted();
    // The software path draws into the window's own pixels (shared memory with the X
    // server), never through OpenGL: loading a software OpenGL driver on a machine without
    // a graphics driver cost more than half of the start-up.
    if (!accelerated) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Left to itself, SDL falls back to its off-screen driver when there is no desktop: no
    // window, and the game would wait for keys for ever. So only the drivers that show a
    // window are tried, unless the user names one (tests name "offscreen" or "dummy").
    const char* named = SDL_getenv("SDL_VIDEODRIVER");
    const bool driverNamed = named && *named;
    if (!driverNamed) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
    // SIGTERM and SIGINT are the game's own (see Watchdog.h): SDL's handlers would only
    // turn them into a close event that nothing reads while the game waits elsewhere.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    const std::string display = DisplayName();
    // A display server that accepts the connection and never answers would hold the start
    // for ever, inside SDL.
    std::optional<watchdog::Deadline> answer;
    answer.emplace(DisplayAnswerLimit,
                   "vellquillonde: the display " + (display.empty() ? std::string("(the default one)") : display) +
                       " did not answer within " + std::to_string(DisplayAnswerLimit.count() / 1000) +
                       " seconds: no window could be opened.");
    OpenDisplay(driverNamed, display);
    WatchForDisplayLoss(display);
    scale_ = ChooseScale();
    const int side = DrawSize * scale_;
    if (accelerated) {
        // Made for the accelerated renderer from the start (so that it is never destroyed
        // and made again behind the player's back).
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
        window_ = SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, side, side,
                                   SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
        if (window_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        if (renderer_)
            texture_ =
                SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, DrawSize, DrawSize);
        if (!texture_) {
            if (renderer_) SDL_DestroyRenderer(renderer_);
            if (window_) SDL_DestroyWindow(window_);
            renderer_ = nullptr;
            window_ = nullptr;
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        }
    }
    if (!window_) {
        window_ = SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, side, side,
                                   SDL_WINDOW_HIDDEN);
        if (!window_) throw std::runtime_error(std::string("Cannot open the window: ") + SDL_GetError());
        if (!SDL_GetWindowSurface(window_))
            throw std::runtime_error(std::string("Cannot draw in the window: ") + SDL_GetError());
    }
    SDL_ShowWindow(window_);
    ShowFrame(shown_);  // black until the first screen
    if (WatchServerEvents()) serverConnection_ = ConnectionOf(window_);
    answer.reset();
    sound_ = std::make_unique<SdlSound>();
    if (!sound_->Available()) TellNoSound();
    controllers_ = std::make_unique<Controllers>(latches_, settings_, controllerMappings);
}

// Said once, so that a silent game is never a mystery; nothing else changes.
void SdlPlatform::TellNoSound() {
    const std::string sentence = "No sound: the sound device could not be opened (audio driver " + sound_->Failure() +
                                 "). The game plays on without sound, with the same timing.";
    std::fprintf(stderr,
                 "%s Check that the sound card or sound server is there and not held by another program, or name "
                 "another driver in SDL_AUDIODRIVER (for example pulseaudio, pipewire or alsa).\n",
                 sentence.c_str());
    std::fflush(stderr);
    notices_.push_back(sentence);
}

std::vector<std::string> SdlPlatform::Notices() const {
    std::vector<std::string> all = notices_;
    all.insert(all.end(), controllers_->Notes().begin(), controllers_->Notes().end());
    return all;
}

SdlPlatform::~SdlPlatform() {
    watchdog::SetStopHandling({}, {});
    controllers_.reset();
    sound_.reset();
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
}

uint32_t SdlPlatform::TickCount() {
    return SDL_GetTicks();
}

void SdlPlatform::HandleEvent(const SDL_Event& event) {
    // The server's stamp of a key going down belongs to the key event SDL queues right after.
    const std::optional<uint32_t> keyTime = std::exchange(serverKeyTime_, std::nullopt);
    switch (event.type) {
        case SDL_QUIT: closed_ = true; break;
        case SDL_SYSWMEVENT: {
            const ServerEvent read = ReadServerEvent(event.syswm.msg);
            if (!read.stamped) break;
            serverClock_.Sample(read.time, event.syswm.timestamp);
            if (read.keyPress) serverKeyTime_ = serverClock_.TickOf(read.time, event.syswm.timestamp);
            break;
        }
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE)
                closed_ = true;
            else if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                     event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                Redraw();
            else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                ForgetKeys();
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (event.type == SDL_KEYDOWN && !event.key.repeat && TogglesFullScreen(event.key)) {
                ToggleFullScreen();
                break;
            }
            if (event.key.repeat) break;
            const int scancode = event.key.keysym.scancode;
            if (event.type == SDL_KEYUP) {
                latches_.Release(InputLatches::Keyboard, scancode);
                break;
            }
            const int key = GameKeyOfKey(settings_, event.key.keysym.sym, scancode);
            // When the key went down: the server's stamp where there is one, else when SDL
            // took the key in.
            const uint32_t tick = keyTime.value_or(event.key.timestamp);
            latches_.Press(InputLatches::Keyboard, scancode, key, tick);
            if (key >= 0 && key < 5) lastPressTick_[static_cast<size_t>(key)] = tick;
            if (key != NoGameKey) lastDevice_ = InputDevice::Keyboard;
            break;
        }
        default:
            if (event.type == SDL_CONTROLLERBUTTONDOWN)
                lastDevice_ = InputDevice::Pad;
            else if (event.type == SDL_JOYBUTTONDOWN && !SDL_GameControllerFromInstanceID(event.jbutton.which))
                lastDevice_ = InputDevice::Joystick;
            if (controllers_) controllers_->Handle(event);
            break;
    }
}

// Keys are read between window pumps too (the play loop polls far more often than it
// pumps), so key events are taken from the queue on their own, leaving the rest. The
// display is asked for new events once a millisecond at most: a pass of the play loop
// reads every key, and asking for each would cost a round of system calls apiece.
void SdlPlatform::TakeKeyEvents() {
    const uint32_t now = SDL_GetTicks();
    if (now != keysPumpedAt_ || !keysPumped_) {
        // On X11 SDL is asked only when the server sent something; controllers are read
        // either way. Keys pushed into SDL's queue are there without asking.
        if (!serverConnection_.Open() || ServerHasNews(serverConnection_))
            SDL_PumpEvents();
        else if (SDL_NumJoysticks() > 0)
            SDL_GameControllerUpdate();
    }
    keysPumpedAt_ = now;
    keysPumped_ = true;
    SDL_Event events[32];
    int n;
    // The window system's events come with the keys, in order: each stamps the key after it.
    for (const auto& [first, last] : {std::pair<uint32_t, uint32_t>{SDL_SYSWMEVENT, SDL_KEYUP},
                                      std::pair<uint32_t, uint32_t>{SDL_JOYBUTTONDOWN, SDL_JOYBUTTONUP},
                                      std::pair<uint32_t, uint32_t>{SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLERBUTTONUP}})
        while ((n = SDL_PeepEvents(events, 32, SDL_GETEVENT, first, last)) > 0)
            for (int i = 0; i < n; ++i) HandleEvent(events[i]);
}

bool SdlPlatform::PumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) HandleEvent(event);
    ComeForwardWhenAsked();
    return !closed_;
}

// A second copy started on the same records asks this one to show its window: it is
// raised (and restored when minimised), as far as the desktop lets a program do that.
void SdlPlatform::ComeForwardWhenAsked() {
    if (!single_copy::ForwardAsked()) return;
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(window_);
    SDL_RaiseWindow(window_);
}

void SdlPlatform::Idle(int ms) {
    if (ms <= 0) return;
    // The event that ends the wait is handled here: left in the queue, a mouse movement
    // would end every following wait at once and the loops would spin. On X11 the wait is
    // the game's own (see XEvents.h): cheaper, and light with a joystick plugged in.
    SDL_Event event;
    if (serverConnection_.Open() ? WaitOnServer(serverConnection_, ms, SDL_NumJoysticks() > 0, event)
                                 : SDL_WaitEventTimeout(&event, ms))
        HandleEvent(event);
}

bool SdlPlatform::QueryKey(int key) {
    TakeKeyEvents();
    return latches_.Query(key);
}

bool SdlPlatform::LaneKeyDown(int lane) {
    if (lane < 0 || lane > 4) return false;
    return QueryKey(lane);
}

bool SdlPlatform::EscapeDown() {
    return QueryKey(GameKeyLeave);
}

bool SdlPlatform::GoOnDown() {
    return QueryKey(GameKeyGoOn);
}

std::string SdlPlatform::KeyLabel(int key, KeyRole role) {
    TakeKeyEvents();
    return GameKeyLabel(settings_, lastDevice_, key, role);
}

bool SdlPlatform::PeekLaneKey(int lane) {
    return lane >= 0 && lane <= 4 && latches_.Peek(lane);
}

bool SdlPlatform::PeekEscape() {
    return latches_.Peek(GameKeyLeave);
}

std::vector<LanePress> SdlPlatform::TakeLanePresses() {
    TakeKeyEvents();
    return latches_.TakePresses();
}

bool SdlPlatform::LanePressWaiting() {
    TakeKeyEvents();
    return latches_.PressWaiting();
}

void SdlPlatform::SetSongPlaying(bool playing) {
    // Buttons still held keep the key they made when they went down.
    controllers_->SetSongPlaying(playing);
}

int SdlPlatform::ControllerCount() const {
    return controllers_->Count();
}

void SdlPlatform::ForgetKeys() {
    latches_.Forget();
}

int SdlPlatform::RefreshRate() {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
    return mode.refresh_rate;
}

void SdlPlatform::SetCaption(const std::string& text) {
    SDL_SetWindowTitle(window_, text.c_str());
}

void SdlPlatform::Present(const Surface& window) {
    if (window.Width() != DrawSize || window.Height() != DrawSize) return;
    if (renderer_ || onScreen_ != &shown_) {
        std::copy_n(window.Pixels(), DrawSize * DrawSize, shown_.MutablePixels());
        ShowFrame(shown_);
        return;
    }
    // Drawn on the processor: only the parts that changed since the last frame are scaled
    // into the window and sent to the display (the play screen's frames between two steps
    // change the places of a few notes).
    const std::vector<SDL_Rect> parts = ChangedParts(window, shown_);
    if (parts.empty()) return;
    for (const SDL_Rect& part : parts)
        for (int y = part.y; y < part.y + part.h; ++y) {
            const size_t from = static_cast<size_t>(y) * DrawSize + static_cast<size_t>(part.x);
            std::copy_n(window.Pixels() + from, part.w, shown_.MutablePixels() + from);
        }
    int w = 0, h = 0;
    OutputSize(w, h);
    int scale = 1;
    const SDL_Rect place = Placement(w, h, scale);
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    if (!target) return;
    DrawScaledParts(shown_, target, place, scale, parts);
    std::vector<SDL_Rect> sent;
    sent.reserve(parts.size());
    for (const SDL_Rect& part : parts)
        sent.push_back({place.x + part.x * scale, place.y + part.y * scale, part.w * scale, part.h * scale});
    SDL_UpdateWindowSurfaceRects(window_, sent.data(), static_cast<int>(sent.size()));
}

void SdlPlatform::ShowFrame(const Surface& frame) {
    onScreen_ = &frame;
    if (texture_) SDL_UpdateTexture(texture_, nullptr, frame.Pixels(), DrawSize * 4);
    Redraw();
}

void SdlPlatform::OutputSize(int& w, int& h) const {
    if (renderer_)
        SDL_GetRendererOutputSize(renderer_, &w, &h);
    else
        SDL_GetWindowSize(window_, &w, &h);
}

SDL_Rect SdlPlatform::Placement(int w, int h, int& scale) {
    scale = std::max(1, std::min(w, h) / DrawSize);
    return {(w - DrawSize * scale) / 2, (h - DrawSize * scale) / 2, DrawSize * scale, DrawSize * scale};
}

bool SdlPlatform::PicturePoint(int x, int y, int& px, int& py) const {
    int windowW = 0, windowH = 0, w = 0, h = 0;
    SDL_GetWindowSize(window_, &windowW, &windowH);
    OutputSize(w, h);
    if (windowW <= 0 || windowH <= 0) return false;
    // The mouse is told in the window's units; a renderer may draw with more pixels.
    const int outX = x * w / windowW, outY = y * h / windowH;
    int scale = 1;
    const SDL_Rect place = Placement(w, h, scale);
    if (outX < place.x || outY < place.y || outX >= place.x + place.w || outY >= place.y + place.h) return false;
    px = (outX - place.x) / scale;
    py = (outY - place.y) / scale;
    return true;
}

// The picture at the largest whole scale that fits the window, centred on black: the
// window's own size in a window, the display's in full screen.
void SdlPlatform::Redraw() {
    int w = 0, h = 0;
    OutputSize(w, h);
    int scale = 1;
    const SDL_Rect place = Placement(w, h, scale);
    if (renderer_) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, &place);
        SDL_RenderPresent(renderer_);
        return;
    }
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    if (!target || !onScreen_) return;
    DrawScaled(*onScreen_, target, place, scale);
    SDL_UpdateWindowSurface(window_);
}

bool SdlPlatform::TogglesFullScreen(const SDL_KeyboardEvent& key) const {
    const SDL_Keycode code = key.keysym.sym;
    return code == SDLK_F11 || ((code == SDLK_RETURN || code == SDLK_KP_ENTER) && (key.keysym.mod & KMOD_ALT));
}

void SdlPlatform::ToggleFullScreen() {
    const bool wanted = !fullScreen_;
    if (wanted ? !DesktopDoesFullScreen(window_) : filledByHand_) {
        // No window manager to ask: the window itself is laid over the whole display, and
        // given back its own place and size after.
        if (wanted) {
            SDL_Rect display{};
            if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &display) != 0) return;
            SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
            SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
            SDL_SetWindowSize(window_, display.w, display.h);
            SDL_SetWindowPosition(window_, display.x, display.y);
            SDL_RaiseWindow(window_);
        } else {
            SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
            SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
        }
        filledByHand_ = wanted;
    } else if (SDL_SetWindowFullscreen(window_, wanted ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        return;
    }
    fullScreen_ = wanted;
    SDL_ShowCursor(wanted ? SDL_DISABLE : SDL_ENABLE);
    Redraw();
}

void SdlPlatform::ShowMessage(const std::string& text, MessageIcon icon, const std::string& title) {
    const std::string& boxTitle = title.empty() ? applicationTitle_ : title;
    std::string body = text;
    for (size_t cr = body.find('\r'); cr != std::string::npos; cr = body.find('\r', cr))
        body.replace(cr, body.compare(cr, 2, "\r\n") == 0 ? 2 : 1, "\n");
    // Also on standard error, so that a message is never lost, whatever the desktop.
    std::fprintf(stderr, "%s: %s\n", boxTitle.c_str(), body.c_str());
    std::fflush(stderr);
    // In full screen a separate box could open behind the game: the game draws its own.
    const Uint32 flags = icon == MessageIcon::Warning ? SDL_MESSAGEBOX_WARNING : 0;
    if (fullScreen_ || SDL_ShowSimpleMessageBox(flags, boxTitle.c_str(), body.c_str(), window_) != 0)
        ShowOwnMessageBox(body, icon, boxTitle);
    // Keys released while the box was open were never seen.
    ForgetKeys();
}

void SdlPlatform::ShowOwnMessageBox(const std::string& text, MessageIcon icon, const std::string& title) {
    if (!boxText_) boxText_ = std::make_unique<TextPainter>();
    Surface boxed = shown_;
    const BoxButton ok = DrawMessageBox(boxed, *boxText_, text, icon, title);
    ShowFrame(boxed);
    // A left click on OK closes the box as V, Enter and Space do: pressed and released on
    // the button. Nowhere else does the game take the mouse.
    const auto onOk = [&](int x, int y) {
        int px = 0, py = 0;
        return PicturePoint(x, y, px, py) && ok.Contains(px, py);
    };
    bool okPressed = false;
    for (bool open = true; open;) {
        SDL_Event event;
        if (!SDL_WaitEvent(&event)) break;
        if (event.type == SDL_QUIT || (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
            closed_ = true;
            open = false;
        } else if (event.type == SDL_WINDOWEVENT && (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                                     event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)) {
            Redraw();
        } else if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT) {
            okPressed = onOk(event.button.x, event.button.y);
        } else if (event.type == SDL_MOUSEBUTTONUP && event.button.button == SDL_BUTTON_LEFT) {
            if (okPressed && onOk(event.button.x, event.button.y)) open = false;
            okPressed = false;
        } else if (event.type == SDL_KEYDOWN && !event.key.repeat) {
            const SDL_Keycode code = event.key.keysym.sym;
            if (TogglesFullScreen(event.key))
                ToggleFullScreen();
            else if (code == SDLK_RETURN || code == SDLK_KP_ENTER || code == SDLK_SPACE ||
                     GameKeyOfKey(settings_, code, event.key.keysym.scancode) == DecideLane)
                open = false;
        } else if (event.type == SDL_CONTROLLERBUTTONDOWN &&
                   GameKeyOfButton(settings_, event.cbutton.button, false) == DecideLane) {
            open = false;
        } else {
            controllers_->Handle(event);  // controllers plugged in or taken away meanwhile
        }
    }
    ShowFrame(shown_);
}
