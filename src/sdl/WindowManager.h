// What the desktop does for the game's window that SDL cannot tell: whether a window
// manager is there to put it in full screen.
#pragma once

struct SDL_Window;

// True when the desktop itself puts this window in full screen and back: always outside
// X11 (Wayland's compositor does it); on X11 only while a window manager that knows full
// screen windows is running. On a bare X server (a kiosk, a plain xinit) nobody answers
// the request, and the game must fill the display itself.
bool DesktopDoesFullScreen(SDL_Window* window);
