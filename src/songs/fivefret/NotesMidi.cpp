/*
 * Reads a Standard MIDI File into FiveFretCharts. A bounds-checked Cursor walks the header, then
 * each MTrk chunk, which ReadTrack decodes into the track's name, tempo events and guitar-key
 * notes with lengths in ticks. The guitar track is then chosen by name, and the first track's
 * tempos become a TempoMap in beats. Every note's tick is then turned into a beat, either by
 * dividing by the division or, at an SMPTE division, through that map's BeatAt. A fault in the
 * header or any track refuses the whole file with one sentence.
 */
#include "songs/fivefret/NotesMidi.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>

namespace {

// Far beyond any song: a later tick is refused rather than let grow without bound.
constexpr uint64_t MaxTick = uint64_t{1} << 40;
// Lowest of each difficulty's five keys, in FiveFretDifficulty order.
constexpr int FirstKey[FiveFretDifficulties] = {60, 72, 84, 96};
constexpr size_t MaxFiveFretNotesRead = FiveFretDifficulties * MaxNotesPerDifficulty;

struct NoteEvent {
    uint64_t tick;
    uint8_t key;
    // Ticks from note-on to its note-off; 0 while the note is open, and for one never closed.
    uint64_t length;
};

struct Track {
    std::string name;
    // Set by the first track-name event, so a later one cannot rename the track.
    bool named = false;
    std::vector<std::pair<uint64_t, uint32_t>> tempos;  // tick, microseconds per quarter
    std::vector<NoteEvent> notes;                       // guitar keys only, with their lengths
};

// Reads forward through a byte span; each read reports running out by returning false rather than
// reading past the end.
class Cursor {
public:
    explicit Cursor(std::string_view bytes) : bytes_(bytes) {}
    bool AtEnd() const { return pos_ >= bytes_.size(); }
    size_t Left() const { return bytes_.size() - pos_; }
    bool Byte(uint8_t& out) {
        if (AtEnd()) return false;
        out = static_cast<uint8_t>(bytes_[pos_++]);
        return true;
    }
    bool Peek(uint8_t& out) const {
        if (AtEnd()) return false;
        out = static_cast<uint8_t>(bytes_[pos_]);
        return true;
    }
    // Big-endian: bytes 0x01 0xE0 give 480. A short read may leave `out` part-filled and the
    // position advanced.
    bool Big(int count, uint32_t& out) {
        out = 0;
        for (int k = 0; k < count; ++k) {
            uint8_t b;
            if (!Byte(b)) return false;
            out = (out << 8) | b;
        }
        return true;
    }
    // A variable-length quantity of at most four bytes.
    bool Quantity(uint32_t& out) {
        out = 0;
        for (int k = 0; k < 4; ++k) {
            uint8_t b;
            if (!Byte(b)) return false;
            // Seven bits per byte, the high bit meaning more follow: 0x81 0x00 gives 128. A fifth
            // byte is refused.
            out = (out << 7) | (b & 0x7F);
            if (!(b & 0x80)) return true;
        }
        return false;
    }
    bool Take(size_t count, std::string_view& out) {
        if (count > Left()) return false;
        out = bytes_.substr(pos_, count);
        pos_ += count;
        return true;
    }

private:
    std::string_view bytes_;
    size_t pos_ = 0;
};

bool IsGuitarKey(uint8_t key) {
    for (int first : FirstKey)
        if (key >= first && key < first + 5) return true;
    return false;
}

// One track's events; a sentence when the track cannot be read.
std::string ReadTrack(std::string_view body, Track& track) {
    Cursor in(body);
    uint64_t tick = 0;
    uint8_t status = 0;
    // One queue per voice, so overlapping notes on one key close first in, first out.
    std::map<int, std::deque<size_t>> open;  // channel and key -> notes still sounding
    while (!in.AtEnd()) {
        uint32_t delta;
        if (!in.Quantity(delta)) return "a track ends in the middle of an event";
        tick += delta;
        // Checked after every delta, so the 64-bit tick stays far from overflow.
        if (tick > MaxTick) return "a track runs past any song's length";
        uint8_t first;
        if (!in.Peek(first)) return "a track ends in the middle of an event";
        if (first == 0xFF) {
            uint8_t type;
            uint32_t length;
            std::string_view data;
            in.Byte(first);
            if (!in.Byte(type) || !in.Quantity(length) || !in.Take(length, data))
                return "a track ends in the middle of an event";
            if (type == 0x2F) break;  // end of track
            if (type == 0x03 && !track.named) {
                track.named = true;
                track.name = std::string(data.substr(0, 256));
            }
            if (type == 0x51) {
                if (length != 3) return "a tempo event has " + std::to_string(length) + " bytes instead of 3";
                const uint32_t micro = (static_cast<uint8_t>(data[0]) << 16) | (static_cast<uint8_t>(data[1]) << 8) |
                                       static_cast<uint8_t>(data[2]);
                if (track.tempos.size() >= MaxTempoChanges) return "it has more tempo changes than any song needs";
                track.tempos.push_back({tick, micro});
            }
            continue;
        }
        if (first == 0xF0 || first == 0xF7) {
            uint32_t length;
            std::string_view data;
            in.Byte(first);
            if (!in.Quantity(length) || !in.Take(length, data)) return "a track ends in the middle of an event";
            status = 0;  // system messages cancel running status
            continue;
        }
        // A status byte is taken and kept for running status; a data byte leaves the last status
        // in force and is read below as the first data byte.
        if (first & 0x80) {
            in.Byte(status);
            // 0xF0, 0xF7 and 0xFF were handled above, so any other system status cannot be read.
            if (status >= 0xF0) return "a track holds a system message that a file cannot hold";
        } else if (status == 0) {
            return "a track has data without a status byte";
        }
        const int kind = status >> 4;
        uint8_t a = 0, b = 0;
        // Program change (0xC) and channel pressure (0xD) carry one data byte; the other channel
        // messages carry two.
        if (!in.Byte(a) || ((kind != 0xC && kind != 0xD) && !in.Byte(b)))
            return "a track ends in the middle of an event";
        // A note-on of velocity 0 counts as a note-off.
        const bool on = kind == 0x9 && b > 0;
        const bool off = kind == 0x8 || (kind == 0x9 && b == 0);
        if (!(on || off) || !IsGuitarKey(a)) continue;
        // Channel × 128 + key, e.g. channel 1 with key 96 is 224.
        const int voice = (status & 0x0F) * 128 + a;
        if (on) {
            if (track.notes.size() >= MaxFiveFretNotesRead) return "it holds more notes than any song needs";
            open[voice].push_back(track.notes.size());
            track.notes.push_back({tick, a, 0});
        } else if (!open[voice].empty()) {
            NoteEvent& note = track.notes[open[voice].front()];
            open[voice].pop_front();
            note.length = tick - note.tick;
        }
    }
    return "";
}

// Milliseconds of `ticks` at an SMPTE division: frames per second (29 is 29.97) and ticks
// per frame.
double SmpteMs(uint64_t ticks, int framesPerSecond, int ticksPerFrame) {
    // 29 stands for 30000/1001 frames per second. At 25 fps and 40 ticks per frame, 1000 ticks are
    // 1000 ms.
    const double fps = framesPerSecond == 29 ? 30000.0 / 1001.0 : framesPerSecond;
    return static_cast<double>(ticks) * 1000.0 / (fps * ticksPerFrame);
}

}  // namespace

FiveFretRead ReadNotesMidi(std::string_view bytes) {
    const auto refuse = [](const std::string& why) { return FiveFretRead{std::nullopt, "its notes.mid " + why}; };
    if (bytes.size() > MaxNotesFileBytes) return refuse("is larger than any chart (over 4 MiB)");
    Cursor in(bytes);
    std::string_view id;
    uint32_t headerLength = 0, format = 0, trackCount = 0, division = 0;
    // The header chunk must hold at least 6 bytes; bytes beyond its three fields are passed over.
    if (!in.Take(4, id) || id != "MThd" || !in.Big(4, headerLength) || headerLength < 6)
        return refuse("is not a Standard MIDI File");
    std::string_view header;
    if (!in.Take(headerLength, header)) return refuse("is not a Standard MIDI File (its header is cut off)");
    Cursor fields(header);
    fields.Big(2, format);
    fields.Big(2, trackCount);
    fields.Big(2, division);
    if (format > 1) return refuse("is a MIDI file of format " + std::to_string(format) + ", not 0 or 1");
    if (division == 0) return refuse("gives a division of 0 ticks per quarter note");
    const bool smpte = division & 0x8000;
    // The division's upper byte holds the negated frame rate: 0xE728 gives 256 − 0xE7 = 25 fps and
    // 0x28 = 40 ticks per frame.
    const int framesPerSecond = smpte ? 256 - static_cast<int>(division >> 8) : 0;
    const int ticksPerFrame = static_cast<int>(division & 0xFF);
    if (smpte && ((framesPerSecond != 24 && framesPerSecond != 25 && framesPerSecond != 29 && framesPerSecond != 30) ||
                  ticksPerFrame == 0))
        return refuse("gives an SMPTE division that is not 24, 25, 29.97 or 30 frames per second");

    std::vector<Track> tracks;
    // Reads up to the track count the header gives, capped at MaxMidiTracks; chunks of other types
    // are skipped without counting.
    while (!in.AtEnd() && tracks.size() < std::min<size_t>(trackCount, MaxMidiTracks)) {
        uint32_t length;
        std::string_view body;
        if (!in.Take(4, id) || !in.Big(4, length)) break;  // a few stray bytes at the end
        if (!in.Take(length, body)) return refuse("ends in the middle of a track");
        if (id != "MTrk") continue;
        tracks.emplace_back();
        if (std::string why = ReadTrack(body, tracks.back()); !why.empty()) return refuse(why);
    }
    if (tracks.empty()) return refuse("holds no track");

    // The guitar part's track, or every track when they carry no names.
    std::vector<const Track*> guitar;
    // A later PART GUITAR track replaces an earlier one.
    for (const Track& track : tracks)
        if (track.name == "PART GUITAR") guitar = {&track};
    // The first track's name is not looked at, so a file where only the first track is named still
    // counts as unnamed.
    const bool unnamed = std::none_of(tracks.begin() + 1, tracks.end(), [](const Track& t) { return t.named; });
    if (guitar.empty() && (format == 0 || unnamed))
        for (const Track& track : tracks) guitar.push_back(&track);
    if (guitar.empty()) return refuse("has named tracks but none called PART GUITAR");

    // The tempo map, in beats; at an SMPTE division the ticks count time, and the tempos say
    // where the beats fall in it.
    std::vector<std::pair<uint64_t, uint32_t>> tempoEvents = tracks.front().tempos;
    // The stable sort by tick keeps same-tick tempos in file order, so TempoMap takes the later
    // one.
    std::stable_sort(tempoEvents.begin(), tempoEvents.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<SourceTempo> tempos;
    double beat = 0, lastMs = 0, lastBpm = DefaultSourceBpm;
    for (const auto& [tick, micro] : tempoEvents) {
        if (micro == 0) return refuse("gives a tempo of 0 microseconds per quarter note");
        // 60,000,000 microseconds per minute: 500000 per quarter is 120 BPM.
        const double bpm = 60000000.0 / micro;
        if (bpm < MinSourceBpm || bpm > MaxSourceBpm) return refuse("gives a tempo outside 1..10000 BPM");
        // SMPTE ticks are time, so beats accumulate through it at the previous tempo, 120 BPM
        // before the first event: a first event at 2000 ms is beat 2000 × 120 / 60000 = 4.
        if (smpte) {
            const double ms = SmpteMs(tick, framesPerSecond, ticksPerFrame);
            beat += (ms - lastMs) * lastBpm / 60000.0;
            lastMs = ms;
            lastBpm = bpm;
            tempos.push_back({beat, bpm});
        } else {
            // Ticks per quarter note: tick 1920 at division 480 is beat 4.
            tempos.push_back({static_cast<double>(tick) / division, bpm});
        }
    }

    FiveFretRead read;
    read.charts.emplace();
    FiveFretCharts& charts = *read.charts;
    charts.tempo = TempoMap(tempos);
    // At an SMPTE division the tick's milliseconds go through the map built above, so the map must
    // be set before any note is converted.
    const auto beatOf = [&](uint64_t tick) {
        return smpte ? charts.tempo.BeatAt(SmpteMs(tick, framesPerSecond, ticksPerFrame))
                     : static_cast<double>(tick) / division;
    };
    for (const Track* track : guitar)
        for (const NoteEvent& note : track->notes)
            for (int d = 0; d < FiveFretDifficulties; ++d) {
                // The key ranges do not overlap, so each note lands in one difficulty; its lane is
                // its key above the range's first key, plus one.
                if (note.key < FirstKey[d] || note.key >= FirstKey[d] + 5) continue;
                std::vector<SourceNote>& notes = charts.notes[static_cast<size_t>(d)];
                if (notes.size() >= MaxNotesPerDifficulty)
                    return refuse("holds more than " + std::to_string(MaxNotesPerDifficulty) +
                                  " notes in one difficulty");
                const double start = beatOf(note.tick);
                // The length is the difference of two converted beats, so it follows tempo changes
                // within the note.
                notes.push_back({start, note.key - FirstKey[d] + 1, beatOf(note.tick + note.length) - start});
            }
    return read;
}
