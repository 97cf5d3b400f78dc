// Time from the start of the program to the first presented title screen, measured
// inside the process on the real SDL platform (run it under a display, e.g. Xvfb; the
// median of several starts is printed). Usage: startup_time [starts] [game folder]
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Game.h"
#include "app/StartUp.h"
#include "platform/Pictures.h"
#include "platform/SdlPlatform.h"

namespace {

using Clock = std::chrono::steady_clock;

// One start in a child process, as the real program starts: window, tables, records,
// the title screen drawn and handed to the window. Returns milliseconds.
double OneStart(const std::string& gameFolder) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        const auto t0 = Clock::now();
        SdlPlatform platform(CaptionText, ProductTitle);
        Game game(platform, gameFolder);
        StartUp(game);
        FillBox(game.io.window, 0, 0, 320, 320, Colour::Black);
        game.PicBG.Assign(LoadPng(game.DataPath + "title.png"));
        BltCopy(game.PicBG, 0, 0, 320, 80, game.io.window, 0, 16);
        PrintText(game.io, 100, 110, "NORMAL MODE", 18, Colour::White);
        PrintText(game.io, 70, 110, "◆", 18, Colour::Green);
        game.io.Refresh();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        (void)!write(pipeEnds[1], &ms, sizeof ms);
        _exit(0);
    }
    double ms = -1;
    close(pipeEnds[1]);
    (void)!read(pipeEnds[0], &ms, sizeof ms);
    close(pipeEnds[0]);
    waitpid(child, nullptr, 0);
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    const int starts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const std::string gameFolder = argc > 2 ? argv[2] : VQ_GAME_DIR;
    std::vector<double> times;
    for (int i = 0; i < starts; ++i) times.push_back(OneStart(gameFolder));
    std::sort(times.begin(), times.end());
    std::printf("start to first presented title screen over %d starts: min %.0f ms, median %.0f ms, max %.0f ms\n",
                starts, times.front(), times[times.size() / 2], times.back());
}
