// What the game reads of the X server beneath SDL: the time stamped on an input event, and
// the connection to wait on. Kept apart because X's headers define names (None, Status)
// that clash with the game's.
#pragma once

#include <cstdint>

struct SDL_SysWMmsg;
struct SDL_Window;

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
// The window's connection to the X server, to wait on; -1 when the window is not on X11.
int DisplayConnection(SDL_Window* window);
// Waits at most `ms` milliseconds for the server to send something on `connection`; true
// when it has.
bool WaitForServer(int connection, int ms);
