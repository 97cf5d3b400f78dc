#include "sdl/XEvents.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <poll.h>

#include <cstring>

bool WatchServerEvents() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return false;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    return true;
}

ServerEvent ReadServerEvent(const SDL_SysWMmsg* message) {
    ServerEvent read;
    if (!message || message->subsystem != SDL_SYSWM_X11) return read;
    const XEvent& event = message->msg.x11.event;
    switch (event.type) {
        case KeyPress:
        case KeyRelease:
            read = {true, event.type == KeyPress, static_cast<uint32_t>(event.xkey.time)};
            break;
        case ButtonPress:
        case ButtonRelease: read = {true, false, static_cast<uint32_t>(event.xbutton.time)}; break;
        case MotionNotify: read = {true, false, static_cast<uint32_t>(event.xmotion.time)}; break;
        case EnterNotify:
        case LeaveNotify: read = {true, false, static_cast<uint32_t>(event.xcrossing.time)}; break;
        case PropertyNotify: read = {true, false, static_cast<uint32_t>(event.xproperty.time)}; break;
        default: break;
    }
    return read;
}

int DisplayConnection(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return -1;
    return ConnectionNumber(info.info.x11.display);
}

bool WaitForServer(int connection, int ms) {
    pollfd waited{connection, POLLIN, 0};
    return poll(&waited, 1, ms < 0 ? 0 : ms) > 0;
}
