// The process's guard against waiting for ever. SIGTERM, SIGINT and SIGHUP (the terminal
// the game was started from closing, which it says on standard error) end the game at any
// moment: the game is asked to close as its close box does, and when it cannot answer in
// time (it waits in a step that reads no events, such as a system message box), the
// records are written from the watchdog's own thread before the process ends. A step that
// must not last, such as opening the display, ends the process when it does. Signals
// belong to the whole process, so there is one watchdog per process.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace watchdog {

// How long the game has to answer a stop signal itself before the watchdog ends it.
inline constexpr std::chrono::milliseconds StopGrace{2000};

// Installs the handlers of SIGTERM, SIGINT and SIGHUP and starts the watchdog's thread. Called
// once, first thing in main(); later calls do nothing. Until a keeper is set, a stop
// signal ends the process at once, as it would without handlers. A signal that the
// process was started with ignored stays ignored.
void Start();

// While a Deadline lives, the process ends with status 1, writing `sentence` and a line
// end to standard error, if it lives longer than `limit`.
class Deadline {
public:
    Deadline(std::chrono::milliseconds limit, std::string sentence);
    ~Deadline();
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;
};

// Ends the process at once from the calling thread, for a loss the game cannot go on
// from (its display gone): says on standard error `what` happened and that the game
// saves its records and ends, writes them through the keeper set by SetStopHandling and
// ends with its exit code; while there is no keeper, says that the game ends and ends
// with `statusWithoutKeeper`. In a process forked by a library, it only ends that process.
[[noreturn]] void EndKeepingRecords(const std::string& what, int statusWithoutKeeper);

// What a stop signal does once the game has something to keep: `wake` (run on the
// watchdog's thread, so thread-safe) asks the game to close as its close box does; if the
// process still runs StopGrace later, or at a second signal, `keep` writes the records
// from the watchdog's thread and returns the exit code, with which the process ends.
// Empty functions restore the end at once. The call waits while `keep` runs.
void SetStopHandling(std::function<void()> wake, std::function<int()> keep);

}  // namespace watchdog
