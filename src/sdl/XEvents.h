// What the game reads of the X server beneath SDL: the time stamped on an input event, and
// the connection to wait on. Kept apart because X's headers define names (None, Status)
// that clash with the game's.
#pragma once

#include <cstdint>

struct SDL_SysWMmsg;
struct SDL_Window;
union SDL_Event;

// How often controllers are read while the game waits.
constexpr int ControllerReadMs = 8;

struct ServerEvent {
    bool stamped = false;   // an event that carries the server's time
    bool keyPress = false;  // a key going down
    uint32_t time = 0;      // the server's time, when stamped
};

// Asks SDL to hand over the window system's own events, to read their stamps; false where
// SDL's video driver is not X11.
bool WatchServerEvents();
// The server's time on an event that SDL handed over.
ServerEvent ReadServerEvent(const SDL_SysWMmsg* message);
// The window's connection to the X server, to wait on; empty when the window is not on X11.
struct ServerConnection {
    void* display = nullptr;  // the X display SDL opened
    int fd = -1;
    bool Open() const { return fd >= 0; }
};
ServerConnection ConnectionOf(SDL_Window* window);
// Whether the server has sent anything SDL has not taken yet, including events X read while
// it waited for a reply (one look; SDL's own look takes several and misses those).
bool ServerHasNews(const ServerConnection& connection);
// SDL's wait for an event, on the X server's connection. SDL's own wait asks the server for
// its news twice before it sleeps and, with joysticks plugged in, reads them every
// millisecond, keeping a processor core busy for nothing. This one sleeps at once unless an
// event is already queued (in SDL or in X's own queue), and with `controllers` reads only
// them every ControllerReadMs (a button is taken in at most that late, stamped when it was
// read). True, with `event` taken from the queue, when one came within `ms` milliseconds.
// An event pushed from another thread ends the wait only with WakeServerWait.
bool WaitOnServer(const ServerConnection& connection, int ms, bool controllers, SDL_Event& event);
// Ends a WaitOnServer now or the next one to begin; safe from any thread.
void WakeServerWait();
