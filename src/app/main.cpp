// The game's entry point: one copy at a time, one window, then the title menu for ever.
#include <cstdio>
#include <exception>

#include "Game.h"
#include "app/Program.h"
#include "platform/SdlPlatform.h"

int main() {
    const std::string appPath = ExecutableFolder();
    // A second copy ends at once and silently, touching no file.
    if (SdlPlatform::AnotherInstanceRunning(appPath)) return 0;
    try {
        SdlPlatform platform(CaptionText, ProductTitle);
        return RunProgram(platform, LocateGameFolders(appPath, CurrentPlayerEnvironment()));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Vell Quillonde 2nd Volume cannot run: %s\n", error.what());
        return 1;
    }
}
