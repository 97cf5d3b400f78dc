// The layout of src/ stays readable as the game grows: no source file over 600 lines, at
// most 12 translation units in a folder, Game.h the only file at the root, and no two
// modules (a header and its source, by their common name) that need each other, directly
// or round a circle.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int MaxLines = 600;
constexpr int MaxUnitsPerFolder = 12;

const fs::path SourceRoot = fs::path(VQ_SOURCE_DIR) / "src";

bool IsSource(const fs::path& path) {
    return path.extension() == ".cpp" || path.extension() == ".h";
}

// Every source file of src/, as a path relative to src/ ("play/PlayLoop.cpp").
std::vector<std::string> SourceFiles(const fs::path& root) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file() && IsSource(entry.path()))
            files.push_back(entry.path().lexically_relative(root).generic_string());
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> Lines(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A module is a header and its source together: the path without its ending.
std::string ModuleOf(const std::string& file) {
    return fs::path(file).replace_extension().generic_string();
}

// Module -> the modules of src/ it includes (quoted includes naming a file under src/).
std::map<std::string, std::set<std::string>> IncludeGraph(const fs::path& root) {
    static const std::regex quoted(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::map<std::string, std::set<std::string>> graph;
    for (const std::string& file : SourceFiles(root)) {
        const std::string from = ModuleOf(file);
        graph[from];
        for (const std::string& line : Lines(root / file)) {
            std::smatch match;
            if (!std::regex_search(line, match, quoted)) continue;
            const std::string target = match[1].str();
            if (!fs::exists(root / target)) continue;  // generated or outside src/
            const std::string to = ModuleOf(target);
            if (to != from) graph[from].insert(to);
        }
    }
    return graph;
}

// The circles of the graph, each written "a -> b -> a"; one per strongly tied group.
std::vector<std::string> Circles(const std::map<std::string, std::set<std::string>>& graph) {
    std::vector<std::string> circles;
    std::map<std::string, int> state;  // 0 unseen, 1 on the current path, 2 done
    std::vector<std::string> path;
    std::function<void(const std::string&)> visit = [&](const std::string& module) {
        state[module] = 1;
        path.push_back(module);
        for (const std::string& next : graph.at(module)) {
            if (state[next] == 1) {
                std::string circle;
                for (auto it = std::find(path.begin(), path.end(), next); it != path.end(); ++it)
                    circle += *it + " -> ";
                circles.push_back(circle + next);
            } else if (state[next] == 0) {
                visit(next);
            }
        }
        path.pop_back();
        state[module] = 2;
    };
    for (const auto& [module, edges] : graph)
        if (state[module] == 0) visit(module);
    return circles;
}

}  // namespace

TEST(Layout, NoSourceFileIsLongerThan600Lines) {
    for (const std::string& file : SourceFiles(SourceRoot)) {
        const size_t lines = Lines(SourceRoot / file).size();
        EXPECT_LE(lines, static_cast<size_t>(MaxLines)) << "src/" << file << " has " << lines << " lines";
    }
}

TEST(Layout, NoFolderHoldsMoreThan12TranslationUnits) {
    std::map<std::string, int> units;
    for (const std::string& file : SourceFiles(SourceRoot))
        if (fs::path(file).extension() == ".cpp") ++units[fs::path(file).parent_path().generic_string()];
    ASSERT_FALSE(units.empty());
    for (const auto& [folder, count] : units)
        EXPECT_LE(count, MaxUnitsPerFolder) << "src/" << folder << " holds " << count << " translation units";
}

TEST(Layout, GameHIsTheOnlyFileAtTheRootOfSrc) {
    std::vector<std::string> atRoot;
    for (const auto& entry : fs::directory_iterator(SourceRoot))
        if (entry.is_regular_file()) atRoot.push_back(entry.path().filename().string());
    EXPECT_EQ(atRoot, std::vector<std::string>{"Game.h"});
}

TEST(Layout, NoModulesIncludeEachOther) {
    const std::vector<std::string> circles = Circles(IncludeGraph(SourceRoot));
    std::string all;
    for (const std::string& circle : circles) all += "\n  " + circle;
    EXPECT_TRUE(circles.empty()) << "modules that need each other:" << all;
}

// The circle finder itself, on a small tree made for it: the check above is only as good
// as its ability to see a circle.
TEST(Layout, TheCircleFinderSeesDirectAndLongCircles) {
    const fs::path root = fs::temp_directory_path() / ("vq_layout_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "a");
    fs::create_directories(root / "b");
    const auto write = [&](const std::string& name, const std::string& text) { std::ofstream(root / name) << text; };
    write("a/One.h", "#pragma once\n#include \"b/Two.h\"\n");
    write("a/One.cpp", "#include \"a/One.h\"\n");
    write("b/Two.h", "#pragma once\n");
    write("b/Two.cpp", "#include \"b/Two.h\"\n#include \"a/Three.h\"\n");  // a source closes the circle
    write("a/Three.h", "#pragma once\n#include \"a/One.h\"\n#include <vector>\n#include \"Generated.h\"\n");
    write("b/Apart.h", "#pragma once\n#include \"b/Two.h\"\n");
    const std::vector<std::string> circles = Circles(IncludeGraph(root));
    fs::remove_all(root);
    ASSERT_EQ(circles.size(), 1u);
    EXPECT_NE(circles[0].find("a/One -> b/Two -> a/Three -> a/One"), std::string::npos) << circles[0];
}
