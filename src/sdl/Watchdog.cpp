#include "sdl/Watchdog.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <optional>
#include <thread>

namespace watchdog {
namespace {

using Clock = std::chrono::steady_clock;

// The signals that end the game, keeping its records: kill's default, Ctrl-C, and the
// terminal it was started from closing.
constexpr int StopSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Written by the signal handler, which may do nothing else than set a lock-free atomic
// and write to a pipe (both async-signal-safe); read by the watchdog's thread.
std::atomic<int> pendingSignal{0};
std::atomic<int> wakeWriteEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

struct Watch {
    std::mutex lock;
    int wakeReadEnd = -1;
    std::optional<Clock::time_point> deadline;
    std::string deadlineSentence;
    std::function<void()> wake;
    std::function<int()> keep;
};

// One per process, like the signals it serves.
Watch& TheWatch() {
    static Watch watch;
    return watch;
}

void OnStopSignal(int signal) {
    const int savedErrno = errno;
    pendingSignal.store(signal);
    const int fd = wakeWriteEnd.load();
    if (fd >= 0) (void)!::write(fd, "!", 1);
    errno = savedErrno;
}

// Set in a process forked by a library: it has no records of its own to keep.
std::atomic<bool> forkedChild{false};

// "vellquillonde: " and `what` happened, then what the game does about it, as a line of
// standard error.
void Say(const std::string& what, bool keeping) {
    const std::string line =
        "vellquillonde: " + what +
        (keeping ? ": the game saves its records, as its close box does, and ends.\n" : ": the game ends.\n");
    (void)!::write(STDERR_FILENO, line.data(), line.size());
}

// SIGHUP comes when the terminal the game was started from closes: the player may not
// have meant to end the game, so it says why it ends (wherever standard error still goes).
void SayWhy(int signal, bool keeping) {
    if (signal == SIGHUP) Say("the terminal the game was started from has closed", keeping);
}

// Ends the process as the signal would have without a handler.
[[noreturn]] void EndBySignal(int signal) {
    std::signal(signal, SIG_DFL);
    ::kill(::getpid(), signal);
    ::_exit(128 + signal);
}

// A process forked by a library (SDL shows the desktop's message box from a child
// process) ends by the stop signals as any process does, and with the game: it has no
// watchdog thread to answer the handlers, and a box left behind would outlive its game.
void InForkedChild() {
    forkedChild.store(true);
    for (const int signal : StopSignals) std::signal(signal, SIG_DFL);
    wakeWriteEnd.store(-1);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
}

int MillisecondsUntil(Clock::time_point when) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60 * 60 * 1000));
}

[[noreturn]] void WatchForEver() {
    Watch& watch = TheWatch();
    bool stopping = false;
    int stopSignal = 0;
    Clock::time_point keepAt{};
    for (;;) {
        int timeout = -1;
        {
            std::lock_guard<std::mutex> guard(watch.lock);
            std::optional<Clock::time_point> next = watch.deadline;
            if (stopping && (!next || keepAt < *next)) next = keepAt;
            if (next) timeout = MillisecondsUntil(*next);
        }
        pollfd wake{watch.wakeReadEnd, POLLIN, 0};
        ::poll(&wake, 1, timeout);
        char drained[64];
        while (::read(watch.wakeReadEnd, drained, sizeof drained) > 0) {
        }

        std::lock_guard<std::mutex> guard(watch.lock);
        const Clock::time_point now = Clock::now();
        if (watch.deadline && now >= *watch.deadline) {
            const std::string line = watch.deadlineSentence + "\n";
            (void)!::write(STDERR_FILENO, line.data(), line.size());
            ::_exit(1);
        }
        if (const int signal = pendingSignal.exchange(0)) {
            SayWhy(signal, watch.keep && !stopping);
            if (!watch.keep) EndBySignal(signal);  // nothing to keep yet, or any more
            stopSignal = signal;
            if (stopping) {
                keepAt = now;  // a second signal does not wait
            } else {
                stopping = true;
                keepAt = now + StopGrace;
                if (watch.wake) watch.wake();
            }
        }
        if (stopping && now >= keepAt) {
            // The game did not end in time: it waits where it reads no events.
            if (!watch.keep) EndBySignal(stopSignal);
            ::_exit(watch.keep());
        }
    }
}

}  // namespace

void Start() {
    static std::once_flag started;
    std::call_once(started, [] {
        Watch& watch = TheWatch();
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;  // then signals act as by default
        watch.wakeReadEnd = ends[0];
        wakeWriteEnd.store(ends[1]);
        ::pthread_atfork(nullptr, nullptr, InForkedChild);
        std::thread(WatchForEver).detach();
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (const int signal : StopSignals) {
            // A signal ignored by whoever started the game (SIGINT for a shell's background
            // job, nohup) stays ignored, as it would without handlers.
            struct sigaction before {};
            if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
            ::sigaction(signal, &action, nullptr);
        }
    });
}

Deadline::Deadline(std::chrono::milliseconds limit, std::string sentence) {
    Watch& watch = TheWatch();
    {
        std::lock_guard<std::mutex> guard(watch.lock);
        watch.deadline = Clock::now() + limit;
        watch.deadlineSentence = std::move(sentence);
    }
    const int fd = wakeWriteEnd.load();
    if (fd >= 0) (void)!::write(fd, "d", 1);
}

Deadline::~Deadline() {
    Watch& watch = TheWatch();
    std::lock_guard<std::mutex> guard(watch.lock);
    watch.deadline.reset();
}

void EndKeepingRecords(const std::string& what, int statusWithoutKeeper) {
    if (forkedChild.load()) ::_exit(statusWithoutKeeper);
    Watch& watch = TheWatch();
    std::function<int()> keep;
    {
        std::lock_guard<std::mutex> guard(watch.lock);
        keep = watch.keep;
    }
    Say(what, static_cast<bool>(keep));
    ::_exit(keep ? keep() : statusWithoutKeeper);
}

void SetStopHandling(std::function<void()> wake, std::function<int()> keep) {
    Watch& watch = TheWatch();
    std::lock_guard<std::mutex> guard(watch.lock);
    watch.wake = std::move(wake);
    watch.keep = std::move(keep);
}

}  // namespace watchdog
