// The game's entry point: one copy at a time, one window, then the title menu for ever.
#include <cstdio>
#include <exception>

#include "Game.h"
#include "app/Program.h"
#include "sdl/SdlPlatform.h"

int main() {
    const std::string appPath = ExecutableFolder();
    // A second copy ends at once and silently, touching no file.
    if (SdlPlatform::AnotherInstanceRunning(appPath)) return 0;
    try {
        SdlPlatform platform(CaptionText, ProductTitle);
        return RunProgram(platform, LocateGameFolders(appPath, CurrentPlayerEnvironment()));
    } catch (const NoDisplay& refusal) {
        // Ending here gives up the one-copy claim with the process: the next start is not
        // blocked by a copy that could never show a window.
        std::fprintf(stderr, "vellquillonde: %s\n", refusal.what());
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Vell Quillonde 2nd Volume cannot run: %s\n", error.what());
        return 1;
    }
}
