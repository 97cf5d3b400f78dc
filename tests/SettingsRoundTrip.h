// The audio offset's writer against the settings reader, shared by the settings tests and
// the settings fuzz target: whatever the settings text, the offset written into it is the
// one the reader then takes, and nothing else the reader takes changes.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "settings/PlayerSettings.h"

// The lines of a settings text, as the reader splits them, that do not name the audio offset.
inline std::vector<std::string> LinesBesidesTheOffset(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (SettingNameOf(line) != "audio-offset") lines.emplace_back(line);
    }
    return lines;
}

// Whether writing `offsetMs` into `text` and reading the result gives that offset, with no
// refused line about it, the same keys, buttons and choices as `text` gives, the other lines kept
// in their order, and a text that writing the same offset again leaves as it is. `why`
// says what failed.
inline bool OffsetRoundTrips(std::string_view text, int offsetMs, std::string& why) {
    std::vector<SettingsProblem> before, after;
    const PlayerSettings old = ParseSettings(text, before);
    const std::string written = WithAudioOffset(text, offsetMs);
    const PlayerSettings read = ParseSettings(written, after);
    if (read.audioOffsetMs != offsetMs) {
        why = "the reader takes " + std::to_string(read.audioOffsetMs) + ", not the " + std::to_string(offsetMs) +
              " written";
        return false;
    }
    // The line the offset was written on, counted from 1 as the reader counts them.
    int offsetLine = 0;
    for (size_t start = 0, number = 1; start < written.size() && offsetLine == 0; ++number) {
        const size_t end = std::min(written.find('\n', start), written.size());
        if (SettingNameOf(std::string_view(written).substr(start, end - start)) == "audio-offset")
            offsetLine = static_cast<int>(number);
        start = end + 1;
    }
    for (const SettingsProblem& problem : after)
        if (problem.line == offsetLine) {
            why = "line " + std::to_string(problem.line) + " refused: " + problem.why;
            return false;
        }
    bool same = old.leaveButton == read.leaveButton && old.leaveJoystickButton == read.leaveJoystickButton &&
                old.laneButtons == read.laneButtons && old.laneJoystickButtons == read.laneJoystickButtons &&
                old.smoothMotion == read.smoothMotion && old.timingMarks == read.timingMarks &&
                old.freeModeFail == read.freeModeFail && old.freeModeListOnLast == read.freeModeListOnLast;
    for (size_t lane = 0; lane < old.laneKeys.size(); ++lane)
        same = same && old.laneKeys[lane].keycode == read.laneKeys[lane].keycode &&
               old.laneKeys[lane].scancode == read.laneKeys[lane].scancode;
    if (!same) {
        why = "a key, a button or a choice changed";
        return false;
    }
    if (LinesBesidesTheOffset(text) != LinesBesidesTheOffset(written)) {
        why = "the other lines were not kept as they were";
        return false;
    }
    if (WithAudioOffset(written, offsetMs) != written) {
        why = "writing the same offset again changed the text";
        return false;
    }
    return true;
}
