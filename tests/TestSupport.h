// Shared test fixtures: a temporary application folder with data/ and wav/.
#pragma once

#include <cstdint>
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
