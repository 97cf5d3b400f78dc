#include "sdl/XEvents.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <poll.h>
#include <sys/eventfd.h>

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
        case KeyRelease: read = {true, event.type == KeyPress, static_cast<uint32_t>(event.xkey.time)}; break;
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

ServerConnection ConnectionOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
    return {info.info.x11.display, ConnectionNumber(info.info.x11.display)};
}

bool ServerHasNews(const ServerConnection& connection) {
    // Not only what waits unread on the connection: waiting for a reply (as presenting a
    // frame does) reads the events that came meanwhile into X's own queues, where a look at
    // the connection alone would leave them until something else arrives.
    return XPending(static_cast<Display*>(connection.display)) > 0;
}

namespace {

// Written to end a wait from another thread; -1 when it could not be made (a wait then ends
// only with its time or the server's news).
int WakeFd() {
    static const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return fd;
}

// Waits at most `ms` milliseconds for the server to send something on `connection`, or for
// a wake; true when either came.
bool WaitForServer(int connection, int ms) {
    pollfd waited[2] = {{connection, POLLIN, 0}, {WakeFd(), POLLIN, 0}};
    if (poll(waited, WakeFd() >= 0 ? 2 : 1, ms < 0 ? 0 : ms) <= 0) return false;
    if (waited[1].revents & POLLIN) {
        eventfd_t count = 0;
        eventfd_read(WakeFd(), &count);
    }
    return true;
}

// Something to take without sleeping: an event in SDL's queue, or one X has read from the
// connection already (polling the connection would not see it).
bool EventWaiting(const ServerConnection& connection) {
    return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0 || ServerHasNews(connection);
}

}  // namespace

void WakeServerWait() {
    if (WakeFd() >= 0) eventfd_write(WakeFd(), 1);
}

bool WaitOnServer(const ServerConnection& connection, int ms, bool controllers, SDL_Event& event) {
    const uint32_t end = SDL_GetTicks() + static_cast<uint32_t>(ms);
    if (EventWaiting(connection)) SDL_PumpEvents();
    for (;;) {
        if (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return true;
        const auto left = static_cast<int32_t>(end - SDL_GetTicks());
        if (left <= 0) return false;
        if (WaitForServer(connection.fd, controllers && left > ControllerReadMs ? ControllerReadMs : left))
            SDL_PumpEvents();  // the server's news, the controllers and whatever else SDL reads
        else if (controllers)
            SDL_GameControllerUpdate();
    }
}
