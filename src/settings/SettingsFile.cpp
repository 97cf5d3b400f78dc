/*
 * Finds the settings folder from the environment, reads the settings file there into
 * PlayerSettings with each problem reported, and rewrites only the audio offset in it. Both paths
 * check the file with CheckFileToRead before reading at most SettingsFileLimit bytes. LoadSettings
 * falls back to the defaults on any failure. StoreAudioOffset refuses to write unless it has read
 * the whole file, so no line the player wrote is lost.
 */
#include "settings/SettingsFile.h"

#include <sys/stat.h>

#include <cstdlib>

#include "files/Files.h"
#include "files/GameFolders.h"

namespace {

// Far more than any settings file needs; a bigger file is read this far.
constexpr size_t SettingsFileLimit = 64 * 1024;

// An unset variable comes back empty, which SettingsFolder takes as unknown.
std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// "/a" becomes "/a/", and "/a/" stays as it is.
std::string WithSeparator(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace

// Only an absolute value counts: with XDG_CONFIG_HOME "cfg" and HOME "/h", the result is
// "/h/.config/" followed by the game's folder.
std::string SettingsFolder(const std::string& xdgConfigHome, const std::string& home) {
    if (!xdgConfigHome.empty() && xdgConfigHome.front() == '/') return WithSeparator(xdgConfigHome) + "vellquillonde/";
    if (!home.empty() && home.front() == '/') return WithSeparator(home) + ".config/vellquillonde/";
    return "";
}

std::string CurrentSettingsFolder() {
    return SettingsFolder(Variable("XDG_CONFIG_HOME"), Variable("HOME"));
}

PlayerSettings LoadSettings(const std::string& folder, std::FILE* errors, std::vector<std::string>* notes) {
    // With no folder known, the defaults apply and nothing is reported.
    if (folder.empty()) return {};
    const std::string path = folder + SettingsFileName;
    // "<file>" followed by `rest`: the whole path on `errors`, the file's name in `notes`.
    const auto say = [&](const std::string& rest) {
        std::fprintf(errors, "%s%s\n", path.c_str(), rest.c_str());
        if (notes) notes->push_back(SettingsFileName + rest);
    };
    const FileCheck check = CheckFileToRead(path);
    // A missing file is the usual case and is not reported.
    if (check.state == FileCheck::Missing) return {};
    if (check.state == FileCheck::Refused) {
        say(": " + check.why + "; the default settings apply");
        return {};
    }
    const std::optional<FileHead> file = ReadFileHead(path, SettingsFileLimit);
    if (!file) {
        say(": cannot be read; the default settings apply");
        return {};
    }
    // A cut file is still read, and the lines within the limit apply.
    if (file->cut) say(": longer than " + std::to_string(SettingsFileLimit) + " bytes; only its start is read");
    std::vector<SettingsProblem> problems;
    PlayerSettings settings = ParseSettings(file->bytes, problems);
    // Each problem is reported as the path, a colon, the line number and the reason, for example
    // "<path>:4: <why>".
    for (const SettingsProblem& problem : problems) say(":" + std::to_string(problem.line) + ": " + problem.why);
    return settings;
}

bool StoreAudioOffset(const std::string& folder, int offsetMs, std::string& why) {
    if (folder.empty()) {
        why = "the settings folder is unknown (neither XDG_CONFIG_HOME nor HOME is set)";
        return false;
    }
    // The folder is made first, so that writing a new file can succeed.
    if (!MakeFolders(folder)) {
        why = "the folder " + folder + " cannot be made";
        return false;
    }
    const std::string path = folder + SettingsFileName;
    std::string kept;
    // A new file is the player's alone, as the folder is; an existing one keeps its mode.
    mode_t mode = 0600;
    ModeRule rule = ModeRule::Umask;
    const FileCheck check = CheckFileToRead(path);
    if (check.state == FileCheck::Refused) {
        why = path + " " + check.why;
        return false;
    }
    // An existing file must be read whole and its mode known; rewriting a file that was read only
    // in part would drop its tail.
    if (check.state == FileCheck::Readable) {
        const std::optional<FileHead> file = ReadFileHead(path, SettingsFileLimit);
        struct stat info {};
        if (!file || file->cut || stat(path.c_str(), &info) != 0) {
            why = path + " cannot be read whole";
            return false;
        }
        kept = file->bytes;
        // Keeps the permission bits and the setuid, setgid and sticky bits, but nothing of the
        // file type.
        mode = info.st_mode & 07777;
        rule = ModeRule::Exact;
    }
    // With no file, kept is empty and the result is the single audio offset line.
    const std::string out = WithAudioOffset(kept, offsetMs);
    // The reader reads this far; the offset must stay within its reach.
    if (out.size() > SettingsFileLimit) {
        why = path + " would be longer than " + std::to_string(SettingsFileLimit / 1024) + " KiB";
        return false;
    }
    switch (ReplaceFile(path, out, mode, rule)) {
        case ReplaceOutcome::Replaced: return true;
        // A link gets its own reason; every other outcome of ReplaceFile is reported as "cannot be
        // written".
        case ReplaceOutcome::TargetIsLink:
            why = path + " is a symbolic link, and the game does not write through links";
            return false;
        default: why = path + " cannot be written"; return false;
    }
}
