// Reading the music the game ships: a small standard MIDI file reader (tempo map, meter,
// section markers, note-ons with their channel's program) and the step each note belongs to.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace shipped_music {

namespace fs = std::filesystem;

inline const fs::path ShippedData = fs::path(VQ_GAME_DIR) / "data";

struct NoteOn {
    long tick;
    int channel, key, velocity;
    int program;  // the channel's General MIDI program (0-based) when the note starts
};

// What a test needs of a standard MIDI file: its resolution, tempo map, meter, section
// markers, note-ons and end.
struct MidiSummary {
    int ticksPerQuarter = 0;
    std::vector<std::pair<long, long>> tempos;  // (tick, microseconds per quarter)
    int beatsPerBar = 4;
    long lastNoteOff = 0;
    std::vector<std::pair<long, std::string>> markers;  // (tick, section kind)
    std::vector<NoteOn> notes;

    // The time of a tick in microseconds times ticksPerQuarter, exact in integers.
    int64_t ScaledMicros(long tick) const {
        int64_t scaled = 0;
        for (size_t k = 0; k < tempos.size() && tempos[k].first < tick; ++k) {
            const long to = k + 1 < tempos.size() ? std::min(tempos[k + 1].first, tick) : tick;
            scaled += static_cast<int64_t>(to - tempos[k].first) * tempos[k].second;
        }
        return scaled;
    }
    double Ms(long tick) const { return static_cast<double>(ScaledMicros(tick)) / ticksPerQuarter / 1000.0; }
};

inline uint32_t ReadVarLen(const std::string& d, size_t& i) {
    uint32_t value = 0;
    while (i < d.size()) {
        auto b = static_cast<unsigned char>(d[i++]);
        value = (value << 7) | (b & 0x7F);
        if (b < 0x80) break;
    }
    return value;
}

inline uint32_t BigEndian(const std::string& d, size_t at, int bytes) {
    uint32_t v = 0;
    for (int k = 0; k < bytes; ++k) v = (v << 8) | static_cast<unsigned char>(d.at(at + k));
    return v;
}

inline std::optional<MidiSummary> ReadMidi(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string d{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (d.size() < 14 || d.compare(0, 4, "MThd") != 0) return std::nullopt;
    MidiSummary midi;
    const int tracks = static_cast<int>(BigEndian(d, 10, 2));
    midi.ticksPerQuarter = static_cast<int>(BigEndian(d, 12, 2));
    size_t pos = 8 + BigEndian(d, 4, 4);
    std::array<int, 16> programs{};
    for (int t = 0; t < tracks; ++t) {
        const size_t end = pos + 8 + BigEndian(d, pos + 4, 4);
        size_t i = pos + 8;
        long tick = 0;
        unsigned char status = 0;
        while (i < end) {
            tick += ReadVarLen(d, i);
            auto b = static_cast<unsigned char>(d.at(i));
            if (b == 0xFF) {
                const auto kind = static_cast<unsigned char>(d.at(i + 1));
                i += 2;
                const uint32_t n = ReadVarLen(d, i);
                if (kind == 0x51) midi.tempos.emplace_back(tick, static_cast<long>(BigEndian(d, i, 3)));
                if (kind == 0x58) midi.beatsPerBar = static_cast<unsigned char>(d.at(i));
                if (kind == 0x06) midi.markers.emplace_back(tick, d.substr(i, n));
                i += n;
            } else if (b == 0xF0 || b == 0xF7) {
                ++i;
                i += ReadVarLen(d, i);
            } else {
                if (b & 0x80) status = b, ++i;
                const int type = status & 0xF0;
                const bool noteOff = type == 0x80 || (type == 0x90 && d.at(i + 1) == 0);
                if (noteOff) midi.lastNoteOff = std::max(midi.lastNoteOff, tick);
                if (type == 0xC0) programs[status & 0x0F] = static_cast<unsigned char>(d.at(i));
                if (type == 0x90 && !noteOff)
                    midi.notes.push_back({tick, status & 0x0F, static_cast<unsigned char>(d.at(i)),
                                          static_cast<unsigned char>(d.at(i + 1)), programs[status & 0x0F]});
                i += (type == 0xC0 || type == 0xD0) ? 1 : 2;
            }
        }
        pos = end;
    }
    std::stable_sort(midi.tempos.begin(), midi.tempos.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return midi;
}

// The MIDI file a chart's music comes from: the music itself, or for an MP3 the MIDI it
// was rendered from, kept with the sources.
inline fs::path MidiSourceOf(const std::string& musicFile) {
    const std::string stem = musicFile.substr(0, musicFile.size() - 4);
    if (musicFile.ends_with(".mid")) return ShippedData / musicFile;
    return fs::path(VQ_SOURCE_DIR) / "content" / "music" / (stem + ".mid");
}

inline int TicksPerStep(const MidiSummary& midi) {
    return midi.ticksPerQuarter / 4;
}

// The step a note-on belongs to: the files play every note a little before its step, so
// that it sounds at the step's start.
inline int StepOfTick(const MidiSummary& midi, long tick) {
    return static_cast<int>((tick + TicksPerStep(midi) / 2) / TicksPerStep(midi));
}

struct Section {
    std::string kind;
    int first = 0, end = 0;  // steps
};

inline std::vector<Section> SectionsOf(const MidiSummary& midi, int totalSteps) {
    std::vector<Section> sections;
    for (const auto& [tick, kind] : midi.markers) {
        if (!sections.empty()) sections.back().end = StepOfTick(midi, tick);
        sections.push_back({kind, StepOfTick(midi, tick), totalSteps});
    }
    return sections;
}

}  // namespace shipped_music
