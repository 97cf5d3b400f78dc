// Shared test fixtures: a temporary application folder with data/ and wav/.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

// Bytes this process has read through read() and its kin so far (the kernel's count), to
// show that a loader reads only the start of a huge file.
inline long long BytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return -1;
}

// The whole content of a file; empty when it cannot be read.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A figure of /proc/<process>/status in KiB ("VmRSS:" resident memory, "VmHWM:" its peak,
// "VmSize:" the address space); -1 when the process or the field is not there.
inline long ProcessStatusKiB(const std::string& field, const std::string& process = "self") {
    std::ifstream status("/proc/" + process + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + field.size());
    return -1;
}

// Runs `body(report)` in a forked child whose address space is held to what it has plus
// `headroomKiB` (left unlimited under the address sanitizer, which reserves address space
// of its own), and copies back the report it filled in. False when the child died before
// reporting: a crash, or a loop past 30 s. `Report` must be plain data.
template <class Report, class Body>
bool RunInChild(Report& report, long headroomKiB, Body body) {
    int ends[2];
    if (pipe(ends) != 0) return false;
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        alarm(30);
#if !defined(__SANITIZE_ADDRESS__)
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(ProcessStatusKiB("VmSize:") + headroomKiB) * 1024;
        setrlimit(RLIMIT_AS, &limit);
#endif
        Report out{};
        body(out);
        (void)!write(ends[1], &out, sizeof out);
        _exit(0);
    }
    close(ends[1]);
    const bool reported = read(ends[0], &report, sizeof report) == static_cast<ssize_t>(sizeof report);
    close(ends[0]);
    waitpid(child, nullptr, 0);
    return reported;
}

// What a command printed and its exit status (-1 when it did not exit normally).
struct ToolRun {
    int status;
    std::string output;
};

// Runs a shell command; its standard output and error are the run's output.
inline ToolRun RunCommand(const std::string& shellCommand) {
    const std::string command = "(" + shellCommand + ") 2>&1";
    ToolRun run{-1, ""};
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, got);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A file of `size` bytes that begins with `start` and holds no disk blocks beyond it.
inline void MakeSparseFile(const fs::path& path, const std::string& start, uintmax_t size) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << start;
    fs::resize_file(path, size);
}

class TempAppFolder {
public:
    TempAppFolder() {
        std::string pattern = (fs::temp_directory_path() / "vqtest-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
        root_ = pattern;
        fs::create_directories(root_ / "data");
        fs::create_directories(root_ / "wav");
    }
    ~TempAppFolder() {
        std::error_code ignored;
        fs::permissions(root_ / "data", fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(root_, ignored);
    }
    TempAppFolder(const TempAppFolder&) = delete;
    TempAppFolder& operator=(const TempAppFolder&) = delete;

    std::string Path() const { return root_.string() + "/"; }
    std::string Data() const { return (root_ / "data").string() + "/"; }
    fs::path Root() const { return root_; }

    void WriteData(const std::string& name, const std::string& content) const {
        std::ofstream(root_ / "data" / name, std::ios::binary) << content;
    }
    // Copies a file of the repository's shipped game/data folder into this data folder.
    void CopyShipped(const std::string& name) const {
        fs::copy_file(fs::path(VQ_GAME_DIR) / "data" / name, root_ / "data" / name,
                      fs::copy_options::overwrite_existing);
    }

private:
    fs::path root_;
};
