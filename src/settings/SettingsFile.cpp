#include "settings/SettingsFile.h"

#include <cstdlib>

#include "files/Files.h"
#include "files/GameFolders.h"

namespace {

// Far more than any settings file needs; a bigger file is read this far.
constexpr size_t SettingsFileLimit = 64 * 1024;

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string WithSeparator(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

bool IsOffsetLine(const std::string& line) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, 12, "audio-offset") != 0) return false;
    start = line.find_first_not_of(" \t", start + 12);
    return start != std::string::npos && line[start] == '=';
}

}  // namespace

std::string SettingsFolder(const std::string& xdgConfigHome, const std::string& home) {
    if (!xdgConfigHome.empty() && xdgConfigHome.front() == '/') return WithSeparator(xdgConfigHome) + "vellquillonde/";
    if (!home.empty() && home.front() == '/') return WithSeparator(home) + ".config/vellquillonde/";
    return "";
}

std::string CurrentSettingsFolder() {
    return SettingsFolder(Variable("XDG_CONFIG_HOME"), Variable("HOME"));
}

PlayerSettings LoadSettings(const std::string& folder, std::FILE* errors) {
    if (folder.empty()) return {};
    const std::string path = folder + SettingsFileName;
    const FileCheck check = CheckFileToRead(path);
    if (check.state == FileCheck::Missing) return {};
    if (check.state == FileCheck::Refused) {
        std::fprintf(errors, "%s: %s; the default settings apply\n", path.c_str(), check.why.c_str());
        return {};
    }
    const std::optional<FileHead> file = ReadFileHead(path, SettingsFileLimit);
    if (!file) {
        std::fprintf(errors, "%s: cannot be read; the default settings apply\n", path.c_str());
        return {};
    }
    if (file->cut)
        std::fprintf(errors, "%s: longer than %zu bytes; only its start is read\n", path.c_str(), SettingsFileLimit);
    std::vector<SettingsProblem> problems;
    PlayerSettings settings = ParseSettings(file->bytes, problems);
    for (const SettingsProblem& problem : problems)
        std::fprintf(errors, "%s:%d: %s\n", path.c_str(), problem.line, problem.why.c_str());
    return settings;
}

bool StoreAudioOffset(const std::string& folder, int offsetMs, std::string& why) {
    if (folder.empty()) {
        why = "the settings folder is unknown (neither XDG_CONFIG_HOME nor HOME is set)";
        return false;
    }
    if (!MakeFolders(folder)) {
        why = "the folder " + folder + " cannot be made";
        return false;
    }
    const std::string path = folder + SettingsFileName;
    std::string kept;
    if (IsRegularFile(path)) {
        const std::optional<FileHead> file = ReadFileHead(path, SettingsFileLimit);
        if (!file || file->cut) {
            why = path + " cannot be read whole";
            return false;
        }
        kept = file->bytes;
    }
    // The offset line takes the place of the first one there was; others go.
    const std::string line = "audio-offset = " + std::to_string(offsetMs);
    std::string out;
    bool placed = false;
    size_t start = 0;
    while (start < kept.size()) {
        const size_t end = std::min(kept.find('\n', start), kept.size());
        const std::string current = kept.substr(start, end - start);
        if (!IsOffsetLine(current))
            out += current + "\n";
        else if (!placed)
            out += line + "\n", placed = true;
        start = end + 1;
    }
    if (!placed) out += line + "\n";
    switch (ReplaceFile(path, out, 0600)) {
        case ReplaceOutcome::Replaced: return true;
        case ReplaceOutcome::TargetIsLink:
            why = path + " is a symbolic link, and the game does not write through links";
            return false;
        default: why = path + " cannot be written"; return false;
    }
}
