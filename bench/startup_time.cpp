// Start-up and the title screen of the installed game, as the player meets them, measured
// from outside on the X server (run it under a display, e.g. Xvfb: bench/title_idle.sh does):
//   - start: from exec of the game to the first title screen presented on the screen (the
//     green cursor at its place), polled on the X server every half millisecond;
//   - rss: resident memory once the title has stood for a second, and peak: the most it held
//     from the start to then;
//   - cpu: the processor time the game takes while it then sits on the title, as a share
//     of one core.
// Each round starts every given game folder once, in an order that alternates from round
// to round (paired, interleaved runs); each start finds no save file. Prints every run, then
// per folder the median of each figure and the median of the paired ratios against the
// first folder.
// Usage: startup_time [-n rounds] [-i idle seconds] [-t seconds] game_folder...   (default:
//        7 rounds, 10 s idle, 20 s at most for the title to come; the folders are written
//        to: use copies)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "../tests/TestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The top-level window (or a child of a window manager's frame) that belongs to `pid`.
Window FindWindow(Display* display, Window parent, pid_t pid, int depth) {
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    Window root = 0, up = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (pidAtom != None &&
            XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                               &data) == Success &&
            data) {
            if (items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid) found = children[i];
            XFree(data);
        }
        if (!found && depth > 0) found = FindWindow(display, children[i], pid, depth - 1);
    }
    if (children) XFree(children);
    return found;
}

// Whether the title screen's green cursor (its 30 x 30 cell at (70, 110) of the 320 x 320
// picture) shows on the screen.
bool TitleShown(Display* display, Window window) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return false;
    const int side = std::min(attributes.width, attributes.height);
    const int scale = side / 320;
    if (scale < 1) return false;
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), (attributes.width - 320 * scale) / 2,
                          (attributes.height - 320 * scale) / 2, &x, &y, &child);
    XImage* image = XGetImage(display, DefaultRootWindow(display), x + 70 * scale, y + 110 * scale,
                              static_cast<unsigned>(30 * scale), static_cast<unsigned>(30 * scale), AllPlanes, ZPixmap);
    if (!image) return false;
    int green = 0;
    for (int py = 0; py < 30 * scale; ++py)
        for (int px = 0; px < 30 * scale; ++px) green += (XGetPixel(image, px, py) & 0xFFFFFF) == 0x00FF00;
    XDestroyImage(image);
    return green > 20 * scale * scale;
}

// Processor time of all the process's threads, in nanoseconds as the scheduler counts it
// (finer than the clock ticks of /proc/PID/stat, which are 10 ms).
double CpuSeconds(pid_t pid) {
    double seconds = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        double nanoseconds = 0;
        if (schedstat >> nanoseconds) seconds += nanoseconds / 1e9;
    }
    return seconds;
}

void Stop(pid_t pid) {
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

struct Run {
    double startMs = -1, cpuPercent = -1;
    long rssKiB = -1, peakKiB = -1;
};

Run OneStart(Display* display, const std::string& folder, int idleSeconds, int titleSeconds) {
    Run run;
    std::remove((folder + "/data/savedata.dat").c_str());
    const std::string program = folder + "/vellquillonde";
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) dup2(quiet, STDERR_FILENO);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    Window window = 0;
    while (Since(t0) < titleSeconds * 1000.0) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return run;  // ended by itself
        if (!window) window = FindWindow(display, DefaultRootWindow(display), pid, 1);
        if (window && TitleShown(display, window)) {
            run.startMs = Since(t0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    if (run.startMs >= 0) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        run.rssKiB = ProcessStatusKiB("VmRSS:", std::to_string(pid));
        run.peakKiB = ProcessStatusKiB("VmHWM:", std::to_string(pid));
        const double cpu0 = CpuSeconds(pid);
        const auto w0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
        run.cpuPercent = 100.0 * (CpuSeconds(pid) - cpu0) / (Since(w0) / 1000.0);
    }
    Stop(pid);
    return run;
}

// Windows of a game that has just ended vanish while they are looked at: not an error here.
int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

double Median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 7, idleSeconds = 10, titleSeconds = 20, opt;
    while ((opt = getopt(argc, argv, "n:i:t:")) != -1) {
        if (opt == 'n')
            rounds = std::max(1, std::atoi(optarg));
        else if (opt == 'i')
            idleSeconds = std::max(1, std::atoi(optarg));
        else if (opt == 't')
            titleSeconds = std::max(1, std::atoi(optarg));
        else
            return 2;
    }
    std::vector<std::string> folders(argv + optind, argv + argc);
    if (folders.empty()) {
        std::fprintf(stderr, "usage: startup_time [-n rounds] [-i idle seconds] [-t seconds] game_folder...\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "startup_time: no X display\n");
        return 1;
    }
    XSetErrorHandler(IgnoreXError);
    std::map<std::string, std::vector<Run>> runs;
    for (int round = 0; round < rounds; ++round) {
        std::vector<std::string> order = folders;
        if (round % 2) std::reverse(order.begin(), order.end());
        for (const std::string& folder : order) {
            const Run run = OneStart(display, folder, idleSeconds, titleSeconds);
            runs[folder].push_back(run);
            std::printf("round=%d folder=%s start_ms=%.1f rss_mib=%.1f peak_mib=%.1f title_cpu_pct=%.2f\n", round + 1,
                        folder.c_str(), run.startMs, run.rssKiB / 1024.0, run.peakKiB / 1024.0, run.cpuPercent);
            std::fflush(stdout);
        }
    }
    const auto figure = [](const Run& r, int which) {
        return which == 0 ? r.startMs : which == 1 ? r.rssKiB / 1024.0 : which == 2 ? r.peakKiB / 1024.0 : r.cpuPercent;
    };
    const char* names[] = {"start to first presented title (ms)", "resident memory on the title (MiB)",
                           "peak resident memory up to the title (MiB)", "CPU on the title (% of one core)"};
    for (int which = 0; which < 4; ++which) {
        std::printf("== %s, medians over %d rounds\n", names[which], rounds);
        for (const std::string& folder : folders) {
            std::vector<double> values, ratios;
            for (int r = 0; r < rounds; ++r) {
                const double v = figure(runs[folder][r], which), base = figure(runs[folders[0]][r], which);
                values.push_back(v);
                if (base > 0) ratios.push_back(v / base);
            }
            std::printf("  %-40s median %8.2f  min %8.2f  max %8.2f", folder.c_str(), Median(values),
                        *std::min_element(values.begin(), values.end()),
                        *std::max_element(values.begin(), values.end()));
            if (folder != folders[0]) std::printf("  paired ratio to the first %.2f", Median(ratios));
            std::printf("\n");
        }
    }
    XCloseDisplay(display);
}
