#include "sdl/DisplayLoss.h"

#include <dlfcn.h>

#include "sdl/Watchdog.h"

namespace display_loss {
namespace {

// The X library's types, as far as the handler needs them (its header is not needed
// for so little, and the game does not link the library itself).
struct XDisplay;
using IoErrorHandler = int (*)(XDisplay*);
using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);

// What happened, written once, before the handler can run.
std::string lostDisplay;

// Called by the X library on the thread whose call met the broken connection (the game's:
// only it speaks to the display), at one of its event pumps, where no table is half
// updated. It must not return: the library would end the process itself.
int OnConnectionBroken(XDisplay*) {
    watchdog::EndKeepingRecords(lostDisplay, 1);
}

}  // namespace

void Watch(const std::string& displayName) {
    // The library the video driver already loaded, if any; never loaded here.
    void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!library) return;
    const auto set = reinterpret_cast<SetIoErrorHandler>(dlsym(library, "XSetIOErrorHandler"));
    if (set) {
        lostDisplay =
            "the display " + displayName + " has gone away (its X server ended or the connection to it dropped)";
        set(OnConnectionBroken);
    }
    dlclose(library);  // the video driver keeps it loaded
}

}  // namespace display_loss
