// Small song files made in the tests: Standard MIDI Files event by event, and song folders
// in a temporary folder.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// One event at an absolute tick; MidiTrack turns the ticks into the delta times the file stores.
struct MidiEvent {
    uint32_t tick;
    std::string bytes;  // status and data, or a meta or system event whole
};

// MIDI variable-length quantity, most significant group first: 7 bits a byte, with the high bit
// set on every byte but the last. For 200, the low group 0x48 comes out first, then 1 is put in
// front as 0x81, giving 81 48; 0 gives the single byte 00.
inline std::string MidiQuantity(uint32_t value) {
    std::string out(1, static_cast<char>(value & 0x7F));
    while (value >>= 7) out.insert(out.begin(), static_cast<char>(0x80 | (value & 0x7F)));
    return out;
}

inline MidiEvent NoteOn(uint32_t tick, int key, int velocity = 100) {
    // Status 0x90 is a note-on on channel 0.
    return {tick, {'\x90', static_cast<char>(key), static_cast<char>(velocity)}};
}
inline MidiEvent NoteOff(uint32_t tick, int key) {
    // A note-off on channel 0 with velocity 0.
    return {tick, {'\x80', static_cast<char>(key), '\0'}};
}
// A note held for `length` ticks.
inline std::vector<MidiEvent> Note(uint32_t tick, int key, uint32_t length = 10) {
    return {NoteOn(tick, key), NoteOff(tick + length, key)};
}
inline MidiEvent TempoEvent(uint32_t tick, uint32_t microsPerQuarter) {
    // Meta event FF 51 with length 3, then the tempo as three big-endian bytes; bits above 24 are
    // dropped.
    return {tick,
            {'\xFF', '\x51', '\x03', static_cast<char>(microsPerQuarter >> 16),
             static_cast<char>(microsPerQuarter >> 8), static_cast<char>(microsPerQuarter)}};
}
inline MidiEvent NameEvent(uint32_t tick, const std::string& name) {
    // Meta event FF 03 (track name), its length written as a variable-length quantity.
    return {tick, "\xFF\x03" + MidiQuantity(static_cast<uint32_t>(name.size())) + name};
}

// A track chunk of the events (in tick order, stable), closed with an end-of-track event.
inline std::string MidiTrack(std::vector<MidiEvent> events) {
    // A stable sort keeps events of equal tick in the order given, so a note-off and a note-on at
    // one tick stay as passed. It also keeps each delta `event.tick - last` from going negative.
    std::stable_sort(events.begin(), events.end(),
                     [](const MidiEvent& a, const MidiEvent& b) { return a.tick < b.tick; });
    std::string body;
    uint32_t last = 0;
    for (const MidiEvent& event : events) {
        body += MidiQuantity(event.tick - last) + event.bytes;
        last = event.tick;
    }
    // End-of-track with a zero delta; the explicit length of 4 keeps the final zero byte, which a
    // C string would drop.
    body += std::string("\x00\xFF\x2F\x00", 4);
    const auto size = static_cast<uint32_t>(body.size());
    // The chunk length is four big-endian bytes.
    return std::string("MTrk") + static_cast<char>(size >> 24) + static_cast<char>(size >> 16) +
           static_cast<char>(size >> 8) + static_cast<char>(size) + body;
}

inline std::string MidiFile(int format, uint16_t division, const std::vector<std::string>& tracks) {
    // Header chunk with a length of 6; the explicit length of 8 keeps the embedded zero bytes.
    std::string out("MThd\0\0\0\x06", 8);
    out += static_cast<char>(format >> 8);
    out += static_cast<char>(format);
    // The track count is taken from `tracks` and truncated to 16 bits.
    out += static_cast<char>(tracks.size() >> 8);
    out += static_cast<char>(tracks.size());
    out += static_cast<char>(division >> 8);
    out += static_cast<char>(division);
    for (const std::string& track : tracks) out += track;
    return out;
}

inline std::vector<MidiEvent> Join(std::initializer_list<std::vector<MidiEvent>> parts) {
    std::vector<MidiEvent> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A temporary folder of its own for one test, removed at its end.
struct ScratchFolder {
    std::filesystem::path path;
    explicit ScratchFolder(const std::string& name) {
        // The process id keeps concurrent test processes apart; remove_all clears anything an
        // earlier run left there.
        path = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        // Gives the owner full rights again so remove_all can enter and delete folders a test made
        // unreadable. Symlinks are skipped so that the files they point to keep their permissions.
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, ignored);
        for (auto it = std::filesystem::recursive_directory_iterator(path, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
            if (!it->is_symlink()) std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path, ignored);
    }
    std::string operator/(const std::string& name) const { return (path / name).string(); }
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    // The parent folders are made first, so a nested song path can be written in one call.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The folder of the Debian package fretsonfire-songs-muldjord's four songs (a test
// dependency that scripts/install-deps installs).
inline const std::string MuldjordFolder = "/usr/share/games/fretsonfire/data/songs/muldjord";
inline const std::vector<std::string> MuldjordSongs = {"armygeddon", "chaos_god", "internal_degeneration",
                                                       "mutilated_mime"};
