/*
 * Parses song.ini text line by line, keeping "key = value" pairs only while inside a [song]
 * section. Keys are lowered and passed to TakeValue, which stores the known ones into SongIni and
 * drops values out of range. A bad delay records a sentence in fault without stopping the parse.
 * For most keys a later line replaces an earlier one.
 */
#include "songs/fivefret/SongIni.h"

#include <cmath>

#include "chart/ChartText.h"
#include "chart/FieldReader.h"

namespace {

constexpr double MaxDelayMs = 600000.0;

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    // Only ASCII letters are lowered; other bytes pass unchanged.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string Latin1ToUtf8(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // Each byte is its own code point, written as two UTF-8 bytes: 0xE9 becomes 0xC3 0xA9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// At most MaxSongIniValue characters, never cutting one in two.
std::string Bounded(std::string_view value) {
    size_t pos = 0;
    // Counts characters, not bytes, stepping by each one's UTF-8 length.
    for (size_t characters = 0; pos < value.size() && characters < MaxSongIniValue; ++characters)
        pos += Utf8CharacterLength(value, pos);
    return std::string(value.substr(0, pos));
}

std::optional<double> Number(std::string_view value) {
    if (!IsNumericField(value)) return std::nullopt;
    const double number = LeadingNumber(value);
    if (!std::isfinite(number)) return std::nullopt;
    return number;
}

void TakeValue(SongIni& ini, const std::string& key, std::string_view value) {
    // frets fills the charter only while no charter is set, so a charter line wins whichever comes
    // first.
    if (key == "name")
        ini.name = Bounded(value);
    else if (key == "artist")
        ini.artist = Bounded(value);
    else if (key == "charter")
        ini.charter = Bounded(value);
    else if (key == "frets" && ini.charter.empty())
        ini.charter = Bounded(value);
    else if (key == "genre")
        ini.genre = Bounded(value);
    else if (key == "delay") {
        const std::optional<double> delay = Number(value);
        // An unusable delay leaves delayMs as it was and overwrites any earlier fault.
        if (!delay || std::abs(*delay) > MaxDelayMs)
            ini.fault = "its song.ini gives the delay \"" + Bounded(value) +
                        "\", which is not a number of milliseconds within ±10 minutes";
        else
            ini.delayMs = *delay;
    } else if (key == "diff_guitar") {
        const std::optional<double> level = Number(value);
        // Kept from -1 to 100 and truncated toward zero, so 3.7 gives 3; other values are silently
        // dropped.
        if (level && *level >= -1 && *level <= 100) ini.guitarDifficulty = static_cast<int>(*level);
    } else if (key == "preview_start_time") {
        const std::optional<double> start = Number(value);
        // Kept from 0 to 3600000 ms, one hour; other values are dropped.
        if (start && *start >= 0 && *start <= 3600000) ini.previewStartMs = *start;
    }
}

}  // namespace

SongIni ParseSongIni(std::string_view bytes) {
    // One invalid sequence makes every byte of the file read as Latin-1.
    const std::string text = IsValidUtf8(bytes) ? std::string(bytes) : Latin1ToUtf8(bytes);
    std::string_view rest = text;
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (rest.substr(0, bom.size()) == bom) rest.remove_prefix(bom.size());

    SongIni ini;
    bool inSong = false;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        const std::string_view line = Trim(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            const size_t close = line.find(']');
            // Case and blanks inside the brackets are ignored, and a header without ']' ends the
            // song section.
            inSong = close != std::string_view::npos && Lower(Trim(line.substr(1, close - 1))) == "song";
            ini.hasSongSection = ini.hasSongSection || inSong;
            continue;
        }
        const size_t equals = line.find('=');
        if (!inSong || equals == std::string_view::npos) continue;
        TakeValue(ini, Lower(Trim(line.substr(0, equals))), Trim(line.substr(equals + 1)));
    }
    return ini;
}
