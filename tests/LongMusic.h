// Music files of hostile length, made on the spot: an hour-long MP3 and a MIDI file of
// many megabytes, for the sound tests and the long-music benchmark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace long_music {

constexpr int Mp3FrameSamples = 1152;

// One MPEG-1 Layer III frame of silence, 44100 Hz stereo at 32 kbit/s: its side
// information is all zero (no scale factors, no spectral values, no bit reservoir), so
// every frame decodes on its own to 1152 frames of zeros. Repeated, it is a legal stream.
inline std::string SilentMp3Frame() {
    std::string frame(144 * 32000 / 44100, '\0');  // 104 bytes, no padding
    frame[0] = '\xFF';
    frame[1] = '\xFB';  // MPEG-1, Layer III, no CRC
    frame[2] = '\x10';  // 32 kbit/s, 44100 Hz, no padding
    frame[3] = '\x04';  // stereo, original
    return frame;
}

// The audio frames of an MPEG-1 Layer III file from its first frame header on, without
// a leading ID3v2 tag, a trailing ID3v1 tag or an Info/Xing frame (whose frame count
// would end the stream early once more frames follow). Empty when none is found.
inline std::string Mp3AudioFrames(const std::string& file) {
    static constexpr int Bitrates[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static constexpr int Rates[4] = {44100, 48000, 32000, 0};
    std::string out;
    size_t at = 0;
    if (file.size() > 10 && file.compare(0, 3, "ID3") == 0)
        at = 10 + ((size_t(file[6] & 0x7F) << 21) | (size_t(file[7] & 0x7F) << 14) | (size_t(file[8] & 0x7F) << 7) |
                   size_t(file[9] & 0x7F));
    bool first = true;
    while (at + 4 <= file.size()) {
        const auto b1 = static_cast<uint8_t>(file[at + 1]), b2 = static_cast<uint8_t>(file[at + 2]);
        if (static_cast<uint8_t>(file[at]) != 0xFF || (b1 & 0xFE) != 0xFA) break;  // MPEG-1 Layer III only
        const int bitrate = Bitrates[b2 >> 4], rate = Rates[(b2 >> 2) & 3];
        if (bitrate == 0 || rate == 0) break;
        const size_t size = static_cast<size_t>(144 * bitrate * 1000 / rate + ((b2 >> 1) & 1));
        if (at + size > file.size()) break;
        const std::string frame = file.substr(at, size);
        const bool info = frame.find("Info") != std::string::npos || frame.find("Xing") != std::string::npos;
        if (!(first && info)) out += frame;
        first = false;
        at += size;
    }
    return out;
}

// An MP3 of `seconds` (44100 Hz stereo): `head` (audio frames of the same format, e.g.
// from Mp3AudioFrames) and then silent frames up to the length.
inline void WriteLongMp3(const std::string& path, int seconds, const std::string& head = {}) {
    std::ofstream out(path, std::ios::binary);
    out << head;
    const std::string silence = SilentMp3Frame();
    const long frames = static_cast<long>(seconds) * 44100 / Mp3FrameSamples;
    std::string block;
    for (int i = 0; i < 1000; ++i) block += silence;
    long written = 0;
    for (; written + 1000 <= frames; written += 1000) out << block;
    for (; written < frames; ++written) out << silence;
}

// A MIDI file (format 1, 16 tracks, one per channel) of at least `bytes` bytes: each track
// plays a short note every 100 ms (480 ticks a beat at 120 BPM), so the file holds
// millions of events and lasts for hours while only a few voices sound at once.
inline void WriteDenseMidi(const std::string& path, size_t bytes) {
    constexpr int Tracks = 16;
    const size_t notesPerTrack = bytes / Tracks / 6 + 1;
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, Tracks, 0x01, 0xE0};
    for (int t = 0; t < Tracks; ++t) {
        const auto channel = static_cast<uint8_t>(t);
        std::vector<uint8_t> track = {
            0x00, static_cast<uint8_t>(0xC0 | channel), static_cast<uint8_t>(t == 9 ? 0 : t * 8),
            0x00, static_cast<uint8_t>(0x90 | channel), 60,
            0};
        track.reserve(notesPerTrack * 6 + 16);
        for (size_t n = 0; n < notesPerTrack; ++n) {
            const auto note = static_cast<uint8_t>(36 + (n * 7 + static_cast<size_t>(t) * 3) % 48);
            // Running status: on (the first at once, then 48 ticks = 50 ms after the last
            // one's end), off (velocity 0) 48 ticks later.
            track.insert(track.end(), {static_cast<uint8_t>(n == 0 ? 0 : 48), note, 40, 48, note, 0});
        }
        track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
        file.insert(file.end(), {'M', 'T', 'r', 'k'});
        const auto size = static_cast<uint32_t>(track.size());
        for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<uint8_t>(size >> shift));
        file.insert(file.end(), track.begin(), track.end());
    }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

}  // namespace long_music
