#include "sdl/WindowManager.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <vector>

namespace {

// Set by the error handler while a window named by a property is looked at: a window
// manager that has gone leaves its check window's id behind, and asking about a window
// that no longer exists is an error, not a reason to end the game.
bool lookFailed = false;

int NoteError(Display*, XErrorEvent*) {
    lookFailed = true;
    return 0;
}

// The items of a 32-bit property of `window`, of the given type: none when it is not set.
std::vector<unsigned long> Property(Display* display, Window window, Atom property, Atom type, long most) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> items;
    if (XGetWindowProperty(display, window, property, 0, most, False, type, &actualType, &format, &count, &after,
                           &data) == Success &&
        actualType == type && format == 32 && data) {
        // 32-bit items come as longs, whatever the size of a long.
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        items.assign(values, values + count);
    }
    if (data) XFree(data);
    return items;
}

}  // namespace

bool DesktopDoesFullScreen(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    Display* display = info.info.x11.display;
    const Window root = DefaultRootWindow(display);
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const Atom supported = XInternAtom(display, "_NET_SUPPORTED", False);
    const Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);

    // A running window manager names a window of its own on the root, which names itself.
    XSync(display, False);
    lookFailed = false;
    int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(&NoteError);
    const std::vector<unsigned long> named = Property(display, root, check, XA_WINDOW, 1);
    bool running = false;
    if (named.size() == 1 && named[0] != None) {
        const std::vector<unsigned long> itself = Property(display, named[0], check, XA_WINDOW, 1);
        running = itself.size() == 1 && itself[0] == named[0];
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    if (!running || lookFailed) return false;

    for (unsigned long atom : Property(display, root, supported, XA_ATOM, 4096))
        if (atom == fullScreen) return true;
    return false;
}
