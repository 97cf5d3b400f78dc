// Time to list 1,000 song folders (copies of the muldjord corpus under different names): on
// a first start, without the songs cache, every folder is read and its four charts
// converted; on a later start the cache answers for every unchanged folder. Each round
// times a first start and then a later one; the medians are printed.
//   song_scan [ROUNDS] [--drop-caches]
// --drop-caches also empties the kernel's page cache before each start (as root), so that
// the folders and files come from the disk as after a reboot.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SongCorpus.h"
#include "songs/SongScan.h"

namespace fs = std::filesystem;

namespace {

using songcorpus::Corpus;
using songcorpus::MakeLibrary;

double SecondsOf(const std::vector<std::string>& roots, const std::string& cache, int& songs, int& read) {
    ScanProgress progress;
    const auto start = std::chrono::steady_clock::now();
    const SongLibrary library = ScanSongs(roots, cache, &progress);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    songs = static_cast<int>(std::count_if(library.songs.begin(), library.songs.end(),
                                           [](const SongEntry& s) { return s.fault.empty(); }));
    read = progress.read.load();
    return elapsed.count();
}

void DropCaches() {
    sync();
    std::ofstream("/proc/sys/vm/drop_caches") << "3\n";
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 5;
    bool dropCaches = false;
    for (int k = 1; k < argc; ++k) {
        const std::string argument = argv[k];
        if (argument == "--drop-caches") dropCaches = true;
        else rounds = std::max(1, std::atoi(argument.c_str()));
    }
    if (!fs::is_directory(Corpus)) {
        std::fprintf(stderr, "song_scan: %s is missing (scripts/install-deps installs it)\n", Corpus.c_str());
        return 1;
    }
    const fs::path root = fs::temp_directory_path() / ("vq-bench-songs-" + std::to_string(getpid()));
    const std::string songs = (root / "songs").string() + "/";
    const std::string cache = (root / "cache/songs.cache").string();
    MakeLibrary(root / "songs");
    std::vector<double> first, later;
    int listed = 0, read = 0;
    for (int round = 0; round < rounds; ++round) {
        fs::remove(cache);
        if (dropCaches) DropCaches();
        first.push_back(SecondsOf({songs}, cache, listed, read));
        std::printf("round %d: first start %.3f s (%d songs, %d read)", round + 1, first.back(), listed, read);
        if (dropCaches) DropCaches();
        later.push_back(SecondsOf({songs}, cache, listed, read));
        std::printf(", later start %.3f s (%d read)\n", later.back(), read);
    }
    std::printf("1000 song folders, %d rounds: first start median %.3f s, later start median %.3f s (%.0fx)\n", rounds,
                Median(first), Median(later), Median(first) / Median(later));
    fs::remove_all(root);
    return 0;
}
