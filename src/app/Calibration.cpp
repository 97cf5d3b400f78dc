#include "app/Calibration.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "platform/Io.h"
#include "platform/Prompts.h"
#include "play/StepClock.h"
#include "settings/PlayerSettings.h"
#include "settings/SettingsFile.h"

namespace {

constexpr int CountInBeats = 4;  // heard before the taps count
constexpr int Beats = CountInBeats + CalibrationTaps + 8;
constexpr int FewestTaps = CalibrationTaps / 2;
constexpr int ScaleY = 200;  // the row where the taps are marked, -250 ms .. +250 ms
constexpr int ScaleCentre = 160;
constexpr int Nap = 5;

constexpr const char* BeatFilePrefix = "vellquillonde-beat-";

// The beat file, in the temporary folder, named with this process's number so that a file
// left behind can be told from one in use (see RemoveStaleBeatFiles). It is there only
// until the music has been opened from it.
class BeatFile {
public:
    BeatFile() {
        path_ = BeatFolder() + "/" + BeatFilePrefix + std::to_string(getpid()) + "-XXXXXX.mid";
        const int fd = mkstemps(path_.data(), 4);
        if (fd < 0) {
            path_.clear();
            return;
        }
        const std::string bytes = BeatMidi(Beats);
        const bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        close(fd);
        if (!written) Remove();
    }
    ~BeatFile() { Remove(); }
    BeatFile(const BeatFile&) = delete;
    BeatFile& operator=(const BeatFile&) = delete;
    const std::string& Path() const { return path_; }
    void Remove() {
        if (!path_.empty()) unlink(path_.c_str());
        path_.clear();
    }

private:
    std::string path_;
};

// Whether `name` is a beat file's: the prefix, then either a process number, "-" and six
// characters (this version's), or six characters alone (earlier versions'), then ".mid".
// The process number is given in `pid` (0 for an earlier version's).
bool IsBeatFileName(const std::string& name, long& pid) {
    const std::string prefix = BeatFilePrefix, ending = ".mid";
    if (name.size() < prefix.size() + 6 + ending.size() || !name.starts_with(prefix) || !name.ends_with(ending))
        return false;
    const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - ending.size());
    pid = 0;
    if (middle.size() == 6) return true;
    const size_t dash = middle.find('-');
    if (dash == std::string::npos || dash == 0 || middle.size() - dash - 1 != 6) return false;
    const std::string digits = middle.substr(0, dash);
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) return false;
    pid = std::stol(digits);
    return pid > 0;
}

void Big(std::string& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void DrawScreen(Io& io, const std::string& status) {
    FillBox(io.window, 0, 0, 319, 319, Colour::Black);
    PrintText(io, 70, 30, "AUDIO OFFSET", 18, Colour::White);
    PrintText(io, 20, 80, "Listen to four beats, then tap", 12, Colour::White);
    PrintText(io, 20, 100, "any lane key on every beat.", 12, Colour::White);
    FillBox(io.window, ScaleCentre - 125, ScaleY, ScaleCentre + 125, ScaleY, Colour::DarkYellow);
    FillBox(io.window, ScaleCentre, ScaleY - 12, ScaleCentre, ScaleY + 12, Colour::Cyan);
    PrintText(io, 20, ScaleY + 18, "EARLY", 12, Colour::White);
    PrintText(io, 250, ScaleY + 18, "LATE", 12, Colour::White);
    PrintText(io, 20, 260, status, 14, Colour::Yellow);
    io.Refresh();
}

void ShowStatus(Io& io, const std::string& status) {
    FillBox(io.window, 0, 255, 319, 319, Colour::Black);
    PrintText(io, 20, 260, status, 14, Colour::Yellow);
}

std::string TapCount(size_t taps) {
    return "TAPS " + std::to_string(taps) + " / " + std::to_string(CalibrationTaps);
}

// Collects the taps against the beat until there are enough or the beat ends; Escape
// ends it early. The distances in milliseconds, positive after the beat.
std::vector<int> CollectTaps(Io& io, uint32_t start) {
    std::vector<int> taps;
    std::array<bool, 5> held{};
    const uint32_t end = start + static_cast<uint32_t>(Beats * CalibrationBeatMs);
    while (taps.size() < static_cast<size_t>(CalibrationTaps) && TickDiff(io.TickCount(), end) < 0) {
        if (io.platform.EscapeDown()) break;
        bool tapped = false;
        for (int lane = 0; lane < 5; ++lane) {
            const bool down = io.LaneKeyDown(lane);
            tapped = tapped || (down && !held[static_cast<size_t>(lane)]);
            held[static_cast<size_t>(lane)] = down;
        }
        if (tapped) {
            const int32_t since = TickDiff(io.TickCount(), start);
            const int32_t beat = (since + CalibrationBeatMs / 2) / CalibrationBeatMs;
            if (beat >= CountInBeats) {
                const int deviation = since - beat * CalibrationBeatMs;
                taps.push_back(deviation);
                const int x = ScaleCentre + deviation / 2;
                FillBox(io.window, x, ScaleY - 8, x, ScaleY + 8, Colour::Yellow);
                ShowStatus(io, TapCount(taps.size()));
            }
        }
        io.Pump();
        io.platform.Idle(Nap);
    }
    return taps;
}

// One round of taps along with the beat: their distances from it, or nothing when the
// beat could not be written.
std::optional<std::vector<int>> TapAlong(Io& io) {
    BeatFile beat;
    if (beat.Path().empty()) return std::nullopt;
    io.platform.PlayMidi(beat.Path());
    // The piece is read when it starts: the file is not needed any more, and a calibration
    // stopped from here on leaves none behind.
    beat.Remove();
    const std::vector<int> taps = CollectTaps(io, io.platform.MusicStartTick());
    io.platform.PlayMidi("");
    return taps;
}

// Waits for V (true) or Z (false).
bool Confirmed(Io& io) {
    WaitKeysUp(io, {KeyZ, KeyV});
    for (;;) {
        if (io.LaneKeyDown(KeyV)) return true;
        if (io.LaneKeyDown(KeyZ) || io.platform.EscapeDown()) return false;
        io.Pump();
        io.platform.Idle(20);
    }
}

}  // namespace

CalibrationResult SummariseTaps(std::vector<int> deviationsMs) {
    if (deviationsMs.empty()) return {0, 0, 0};
    std::sort(deviationsMs.begin(), deviationsMs.end());
    const size_t n = deviationsMs.size();
    // The middle one, or the mean of the two middle ones rounded towards the later.
    const int median = n % 2 ? deviationsMs[n / 2]
                             : static_cast<int>(std::lround((deviationsMs[n / 2 - 1] + deviationsMs[n / 2]) / 2.0));
    // A press is GREAT from the start of its note's step to GreatWindow later: the middle is
    // half of it after the step's start, which the offset moves to (beat + offset).
    const int middle = GreatWindowOf(StepLengthOf(120).BaseInterval) / 2;
    // The quartiles by rank: the taps a quarter and three quarters of the way up.
    const int spread = deviationsMs[(3 * n) / 4 < n ? (3 * n) / 4 : n - 1] - deviationsMs[n / 4];
    return {median, std::clamp(median - middle, -AudioOffsetLimitMs, AudioOffsetLimitMs), spread};
}

int ScatterLimitMs() {
    return GreatWindowOf(StepLengthOf(120).BaseInterval);
}

std::string BeatFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder && *folder ? folder : "/tmp";
}

int RemoveStaleBeatFiles(const std::string& folder) {
    DIR* listing = opendir(folder.c_str());
    if (!listing) return 0;
    int removed = 0;
    const int folderFd = dirfd(listing);
    while (const dirent* entry = readdir(listing)) {
        long pid = 0;
        if (!IsBeatFileName(entry->d_name, pid)) continue;
        // Only this user's ordinary files, and only those whose calibration has ended: a
        // process of that number that is gone (or an earlier version's file, which its
        // calibration no longer needs once its beat plays).
        struct stat info {};
        if (fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) ||
            info.st_uid != getuid())
            continue;
        if (pid != 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)) continue;
        if (unlinkat(folderFd, entry->d_name, 0) == 0) ++removed;
    }
    closedir(listing);
    return removed;
}

std::string BeatMidi(int beats) {
    // Format 0, 480 ticks a quarter note at the default 120 BPM: a quarter note is a beat.
    std::string track;
    track += std::string("\x00\xFF\x51\x03\x07\xA1\x20", 7);  // 500000 us a quarter note
    for (int beat = 0; beat < beats; ++beat) {
        // Claves on the percussion channel, 60 ticks long, then the rest of the beat.
        track += beat == 0 ? std::string("\x00", 1) : std::string("\x83\x24", 2);  // 420 ticks
        track += std::string("\x99\x4B\x78", 3);
        track += std::string("\x3C\x89\x4B\x00", 4);  // 60 ticks later, off
    }
    track += std::string("\x00\xFF\x2F\x00", 4);
    std::string file = "MThd";
    Big(file, 6, 4);
    Big(file, 0, 2);
    Big(file, 1, 2);
    Big(file, 480, 2);
    file += "MTrk";
    Big(file, static_cast<uint32_t>(track.size()), 4);
    return file + track;
}

int RunCalibration(Io& io, const std::string& settingsFolder, std::FILE* report, bool soundDevice) {
    Platform& platform = io.platform;
    if (!soundDevice) {
        // Taps against a beat nobody heard would measure nothing but chance.
        DrawScreen(io, "No sound device: no beat");
        PrintText(io, 20, 290, KeyPrompt(io, "{g}:LEAVE", KeyRole::Menu, WindowSize - 20, 14), 14, Colour::White);
        io.Refresh();
        std::fprintf(report,
                     "calibration: no sound device could be opened, so there is no beat to tap along with; "
                     "nothing measured, nothing stored\n");
        std::fflush(report);
        WaitZReleaseThenPress(io);
        return 1;
    }
    DrawScreen(io, "Tap any lane key to start");
    WaitKeysUp(io, {KeyZ, KeyX, KeyC, KeyV, KeyB});
    for (bool started = false; !started;) {
        for (int lane = 0; lane < 5 && !started; ++lane) started = io.LaneKeyDown(lane);
        if (platform.EscapeDown()) return 1;
        io.Pump();
        platform.Idle(20);
    }

    CalibrationResult result{};
    size_t tapCount = 0;
    for (;;) {
        WaitKeysUp(io, {KeyZ, KeyX, KeyC, KeyV, KeyB});
        ShowStatus(io, TapCount(0));
        io.Refresh();
        const std::optional<std::vector<int>> taps = TapAlong(io);
        if (!taps) {
            std::fprintf(report, "calibration: the beat cannot be written to the temporary folder\n");
            return 1;
        }
        tapCount = taps->size();
        if (tapCount < static_cast<size_t>(FewestTaps)) {
            std::fprintf(report, "calibration: %zu taps on the beat are too few to measure; nothing stored\n",
                         tapCount);
            ShowStatus(io, KeyPrompt(io, "Too few taps. {g}:LEAVE", KeyRole::Menu, WindowSize - 20, 14));
            WaitZReleaseThenPress(io);
            return 1;
        }
        result = SummariseTaps(*taps);
        if (result.spreadMs <= ScatterLimitMs()) break;
        std::fprintf(report,
                     "calibration: %zu taps too scattered to trust: the middle half of them spread over %d ms, more "
                     "than the %d ms of the GREAT window; nothing stored\n",
                     tapCount, result.spreadMs, ScatterLimitMs());
        std::fflush(report);
        ShowStatus(io, "Too scattered to trust");
        PrintText(io, 20, 290, KeyPrompt(io, "{4}:TAP AGAIN  {1}:LEAVE", KeyRole::Menu, WindowSize - 20, 14), 14,
                  Colour::White);
        io.Refresh();
        if (!Confirmed(io)) return 1;
        DrawScreen(io, TapCount(0));  // the earlier taps' marks go
    }
    std::fprintf(report, "calibration: %zu taps, median %+d ms against the beat; audio-offset = %d\n", tapCount,
                 result.medianMs, result.offsetMs);
    std::fflush(report);
    ShowStatus(io,
               "MEDIAN " + std::to_string(result.medianMs) + " ms  OFFSET " + std::to_string(result.offsetMs) + " ms");
    PrintText(io, 20, 290, KeyPrompt(io, "{4}:STORE  {1}:LEAVE", KeyRole::Menu, WindowSize - 20, 14), 14,
              Colour::White);
    io.Refresh();
    if (!Confirmed(io)) {
        std::fprintf(report, "calibration: not stored\n");
        return 0;
    }
    std::string why;
    if (!StoreAudioOffset(settingsFolder, result.offsetMs, why)) {
        std::fprintf(report, "calibration: not stored: %s\n", why.c_str());
        return 1;
    }
    std::fprintf(report, "calibration: stored in %s%s\n", settingsFolder.c_str(), SettingsFileName);
    return 0;
}
