// Cost of reading the save file and a chart when they are valid and when they are 100 MB
// of random bytes: the hostile ones should cost no more than the valid ones. Benchmarks
// are interleaved by Google Benchmark's repetitions; compare the medians.
//   bench_hostile_reads --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "chart/ChartLoader.h"
#include "records/Catalogue.h"
#include "records/SaveFile.h"

namespace {

namespace fs = std::filesystem;

// A data folder with a valid save file and chart, and their 100 MB random twins.
struct Folders {
    Folders() {
        for (const char* kind : {"valid", "random"}) fs::create_directories(root / kind);
        Catalogue catalogue;
        InitSongTable(catalogue);
        InitRanking(catalogue);
        std::mt19937 random(1);
        WriteSaveData(catalogue, Data("valid"), random);
        fs::copy_file(fs::path(VQ_GAME_DIR) / "data/01.sdx", root / "valid/01.sdx",
                      fs::copy_options::overwrite_existing);
        std::ofstream out(root / "random" / SaveFileName, std::ios::binary | std::ios::trunc);
        std::string block(1 << 20, '\0');
        for (int megabyte = 0; megabyte < 100; ++megabyte) {
            for (char& c : block) c = static_cast<char>(random());
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
        out.close();
        fs::copy_file(root / "random" / SaveFileName, root / "random/01.sdx", fs::copy_options::overwrite_existing);
    }
    ~Folders() { fs::remove_all(root); }
    std::string Data(const char* kind) const { return (root / kind).string() + "/"; }
    fs::path root = fs::temp_directory_path() / "vq-bench-hostile";
};

const Folders& TheFolders() {
    static const Folders folders;
    return folders;
}

void ReadSave(benchmark::State& state, const char* kind) {
    const std::string data = TheFolders().Data(kind);
    Catalogue catalogue;
    for (auto _ : state) {
        LoadSaveData(catalogue, data);
        benchmark::DoNotOptimize(catalogue.Ranking[0].Score);
    }
}

void ReadChart(benchmark::State& state, const char* kind) {
    const std::string data = TheFolders().Data(kind);
    auto chart = std::make_unique<LoadedChart>();
    for (auto _ : state) benchmark::DoNotOptimize(ReadChartFile(data, "01.sdx", *chart));
}

BENCHMARK_CAPTURE(ReadSave, valid, "valid");
BENCHMARK_CAPTURE(ReadSave, random_100MB, "random");
BENCHMARK_CAPTURE(ReadChart, valid, "valid");
BENCHMARK_CAPTURE(ReadChart, random_100MB, "random");

}  // namespace

BENCHMARK_MAIN();
