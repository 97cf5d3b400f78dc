// Loads small crafted picture files whose headers declare a huge picture (30000 x 30000)
// through the game's two picture loaders, each load in a child process held to an
// address-space limit so a loader that trusts the header cannot take the machine down.
// Prints, per file, what the loader did, the peak resident memory the load added and its
// wall time (median over the runs).
// Usage: picture_bounds [runs] [address-space limit in MiB]   (defaults 3 and 4096)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "../tests/CraftedPictures.h"
#include "../tests/TestSupport.h"
#include "pictures/Pictures.h"

namespace {

struct Case {
    const char* name;
    std::string bytes;
    bool png;  // through LoadPng, else through the general loader
};

struct Outcome {
    char what[200] = {};
    long addedKiB = 0;
    double ms = 0;
};

// One load in a child: the peak is reset first, so what it reports is the load's own.
bool LoadInChild(const std::string& path, bool png, long limitMiB, Outcome& outcome, std::string& death) {
    int ends[2];
    if (pipe(ends) != 0) return false;
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(limitMiB) << 20;
        setrlimit(RLIMIT_AS, &limit);
        std::ofstream("/proc/self/clear_refs") << "5";
        Outcome out;
        const long before = ProcessStatusKiB("VmHWM:");
        const auto t0 = std::chrono::steady_clock::now();
        std::string what;
        try {
            const Surface picture = png ? LoadPng(path) : LoadPicture(path);
            what = picture.Empty()
                       ? "empty picture"
                       : "decoded " + std::to_string(picture.Width()) + "x" + std::to_string(picture.Height());
        } catch (const PictureError& error) {
            what = std::string("error ") + std::to_string(error.number) + ": " + error.what();
        } catch (const std::bad_alloc&) {
            what = "out of memory (std::bad_alloc)";
        }
        out.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        out.addedKiB = ProcessStatusKiB("VmHWM:") - before;
        std::snprintf(out.what, sizeof out.what, "%s", what.c_str());
        (void)!write(ends[1], &out, sizeof out);
        _exit(0);
    }
    close(ends[1]);
    const bool reported = read(ends[0], &outcome, sizeof outcome) == static_cast<ssize_t>(sizeof outcome);
    close(ends[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    if (!reported) {
        death = WIFSIGNALED(status) ? std::string("killed by signal ") + strsignal(WTERMSIG(status))
                                    : "exited " + std::to_string(WEXITSTATUS(status));
        outcome.addedKiB = usage.ru_maxrss;
        std::snprintf(outcome.what, sizeof outcome.what, "%s", death.c_str());
    }
    return reported;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const long limitMiB = argc > 2 ? std::atol(argv[2]) : 4096;
    const uint32_t side = 30000;
    const std::vector<Case> cases = {
        {"png (LoadPng)", crafted::PngHeader(side, side), true},
        {"png (general)", crafted::PngHeader(side, side), false},
        {"bmp", crafted::Bmp(side, side), false},
        {"gif", crafted::Gif(side, side, 4), false},
        {"gif (frame)", crafted::GifFrame(side, side), false},
        {"jpeg", crafted::JpegHeader(side, side), false},
        {"ico", crafted::Icon(1, side, side), false},
        {"cur", crafted::Icon(2, side, side), false},
    };
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("picture-bounds-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::printf("%d runs per file, each load in a child limited to %ld MiB of address space\n", runs, limitMiB);
    std::printf("%-15s %6s  %12s  %10s  %s\n", "file", "bytes", "peak added", "time", "outcome");
    for (const Case& c : cases) {
        const std::string path = (folder / (std::string("picture-") + std::to_string(&c - cases.data()))).string();
        std::ofstream(path, std::ios::binary) << c.bytes;
        std::vector<double> times;
        std::vector<long> peaks;
        Outcome outcome;
        for (int run = 0; run < runs; ++run) {
            std::string death;
            LoadInChild(path, c.png, limitMiB, outcome, death);
            times.push_back(outcome.ms);
            peaks.push_back(outcome.addedKiB);
        }
        std::sort(times.begin(), times.end());
        std::sort(peaks.begin(), peaks.end());
        std::printf("%-15s %6zu  %8.1f MiB  %7.1f ms  %s\n", c.name, c.bytes.size(), peaks[peaks.size() / 2] / 1024.0,
                    times[times.size() / 2], outcome.what);
    }
    std::filesystem::remove_all(folder);
}
