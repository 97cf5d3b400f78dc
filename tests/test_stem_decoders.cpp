// The decoders of an own song's stems and their converter to the device's rate: every kind
// opens and plays from its own first sample, files that cannot play are refused with their
// reason (quickly, reading within bounds), damage midway ends or skips a stretch, and the
// conversion gives the same samples however the stem is cut up, in step with the file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <ogg/ogg.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "LongMusic.h"
#include "StemFiles.h"
#include "TestSupport.h"
#include "files/Files.h"
#include "sdl/sound/StemDecoders.h"
#include "sdl/sound/StemResampler.h"

namespace {

struct Decoded {
    std::vector<float> samples;                 // at the device's rate, stereo
    std::vector<std::pair<long, int>> formats;  // each format the decoder gave, in order
    long frames = 0;                            // decoded, before conversion
};

Decoded DecodeWhole(StemDecoder& stem, long deviceRate = 44100) {
    Decoded out;
    std::vector<float> block(2048 * 2);
    std::unique_ptr<StemResampler> converter;
    const auto drain = [&] {
        const size_t at = out.samples.size();
        out.samples.resize(at + converter->Available());
        converter->Get(out.samples.data() + at, out.samples.size() - at);
    };
    for (int got; (got = stem.Read(block.data(), 2048)) > 0;) {
        const std::pair<long, int> format = {stem.Rate(), stem.Channels()};
        if (out.formats.empty() || out.formats.back() != format) {
            if (converter) {
                converter->End();
                drain();
            }
            out.formats.push_back(format);
            converter = std::make_unique<StemResampler>(format.first, format.second, deviceRate, 2);
        }
        out.frames += got;
        converter->Put(block.data(), got);
        drain();
    }
    if (converter) {
        converter->End();
        drain();
    }
    return out;
}

// The first frame (of stereo samples) louder than `level`.
long FirstLoud(const std::vector<float>& samples, float level = 0.05f) {
    for (size_t i = 0; i < samples.size(); ++i)
        if (std::fabs(samples[i]) > level) return static_cast<long>(i / 2);
    return -1;
}

// Silence, then a tone from `at` seconds on.
std::vector<float> ToneFrom(long rate, int channels, double at, double seconds) {
    std::vector<float> samples = stem_files::Tones(rate, channels, seconds, {440, 660}, 0.6f);
    std::fill_n(samples.begin(), static_cast<size_t>(at * static_cast<double>(rate)) * static_cast<size_t>(channels),
                0.0f);
    return samples;
}

// A copy of an Ogg file with `bytes` put at `offset` into the body of the page that begins
// at `pageStart`, the page's checksum made right again.
std::string PatchPage(const std::string& file, size_t pageStart, size_t offset, const std::string& bytes) {
    std::string patched = file;
    const auto segments = static_cast<unsigned char>(file[pageStart + 26]);
    const size_t body = pageStart + 27 + segments;
    patched.replace(body + offset, bytes.size(), bytes);
    ogg_page page{};
    page.header = reinterpret_cast<unsigned char*>(patched.data() + pageStart);
    page.header_len = static_cast<long>(27 + segments);
    page.body = reinterpret_cast<unsigned char*>(patched.data() + body);
    size_t bodyLength = 0;
    for (size_t i = 0; i < segments; ++i) bodyLength += static_cast<unsigned char>(file[pageStart + 27 + i]);
    page.body_len = static_cast<long>(bodyLength);
    ogg_page_checksum_set(&page);
    return patched;
}

std::string PatchFirstPage(const std::string& file, size_t offset, const std::string& bytes) {
    return PatchPage(file, 0, offset, bytes);
}

// The same for the page that holds the packet beginning with `marker` (a codec header).
std::string PatchHeader(const std::string& file, const std::string& marker, size_t offset, const std::string& bytes) {
    const size_t packet = file.find(marker);
    const size_t page = file.rfind("OggS", packet);
    const size_t body = page + 27 + static_cast<unsigned char>(file[page + 26]);
    return PatchPage(file, page, packet - body + offset, bytes);
}

std::string LittleEndian32(uint32_t value) {
    return {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
            static_cast<char>(value >> 24)};
}

}  // namespace

// Each kind opens in its own format and plays from its own first sample: a tone that begins
// 250 ms into the file is heard 250 ms after the first sample, once converted to the device's
// rate; every frame of the file is given, and no more.
TEST(StemDecoders, EveryKindPlaysFromItsFirstSample) {
    TempAppFolder folder;
    const struct {
        std::string name;
        long rate;
        int channels;
        bool opus;
    } cases[] = {{"song.ogg", 44100, 2, false},        {"bass.ogg", 22050, 1, false},   {"keys.ogg", 48000, 2, false},
                 {"drums.ogg", 8000, 1, false},        {"guitar.opus", 48000, 2, true}, {"vocals.opus", 48000, 1, true},
                 {"named-wrongly.ogg", 48000, 1, true}};
    for (const auto& c : cases) {
        const std::string path = folder.Data() + c.name;
        const std::vector<float> source = ToneFrom(c.rate, c.channels, 0.25, 1.0);
        if (c.opus)
            stem_files::WriteOpus(path, c.channels, source);
        else
            stem_files::WriteVorbis(path, c.rate, c.channels, source);
        std::string reason;
        const auto stem = OpenStem(path, reason);
        ASSERT_TRUE(stem) << c.name << ": " << reason;
        // Opus is decoded at 48 kHz, read as stereo.
        EXPECT_EQ(stem->Rate(), c.rate) << c.name;
        EXPECT_EQ(stem->Channels(), c.opus ? 2 : c.channels) << c.name;
        const Decoded decoded = DecodeWhole(*stem);
        EXPECT_EQ(decoded.frames, c.rate) << c.name;
        EXPECT_EQ(decoded.samples.size(), 2u * 44100) << c.name;
        EXPECT_NEAR(FirstLoud(decoded.samples), 0.25 * 44100, 44.1 * 1.5) << c.name;
    }

    // An MP3 opens too: the shipped song's start, then silence.
    const std::string shipped = std::string(VQ_GAME_DIR) + "/data/aia.mp3";
    if (IsRegularFile(shipped)) {
        const std::string path = folder.Data() + "rhythm.mp3";
        // Its first frames (some seconds), then three seconds of silence.
        const std::string head = long_music::Mp3AudioFrames(ReadFile(shipped)).substr(0, 50000);
        long_music::WriteLongMp3(path, 3, head);
        std::string reason;
        const auto stem = OpenStem(path, reason);
        ASSERT_TRUE(stem) << reason;
        EXPECT_EQ(stem->Rate(), 44100);
        EXPECT_EQ(stem->Channels(), 2);
        const Decoded decoded = DecodeWhole(*stem);
        EXPECT_GT(decoded.frames, 3 * 44100);
        EXPECT_LT(decoded.frames, 3 * 44100 + static_cast<long>(head.size()) * 44100 / 4000);  // 32 kbit/s at least
        EXPECT_GE(FirstLoud(decoded.samples), 0);
    }
}

// A chained file whose links differ in rate and channels plays each link in turn, each
// converted from its own format, the second right after the first.
TEST(StemDecoders, ChainedLinksOfDifferentFormatsPlayInTurn) {
    TempAppFolder folder;
    const std::string first = folder.Data() + "first.ogg", second = folder.Data() + "second.ogg";
    stem_files::WriteVorbis(first, 22050, 1, ToneFrom(22050, 1, 0.1, 0.5), {0.3f, 0, "", 1});
    stem_files::WriteVorbis(second, 32000, 2, ToneFrom(32000, 2, 0.1, 0.5), {0.3f, 0, "", 2});
    const std::string chained = folder.Data() + "song.ogg";
    stem_files::WriteAll(chained, stem_files::ReadAll(first) + stem_files::ReadAll(second));
    std::string reason;
    const auto stem = OpenStem(chained, reason);
    ASSERT_TRUE(stem) << reason;
    const Decoded decoded = DecodeWhole(*stem);
    const std::vector<std::pair<long, int>> formats = {{22050, 1}, {32000, 2}};
    EXPECT_EQ(decoded.formats, formats);
    EXPECT_EQ(decoded.frames, 22050 / 2 + 32000 / 2);
    EXPECT_EQ(decoded.samples.size(), 2u * 44100);
    // The second link's tone comes 0.1 s into its own half second.
    const std::vector<float> secondHalf(decoded.samples.begin() + 44100, decoded.samples.end());
    EXPECT_NEAR(FirstLoud(secondHalf), 0.1 * 44100, 44.1 * 1.5);
}

// Files that cannot play are refused with one sentence why, each quickly and without
// reading more than the bounds allow: not there, not a file, no such audio, cut short,
// outside the bounds of channels, rate, length, size and headers.
TEST(StemDecoders, FilesThatCannotPlayAreRefusedWithTheirReason) {
    TempAppFolder folder;
    const std::string data = folder.Data();
    const std::string vorbisPath = data + "good.ogg", opusPath = data + "good.opus";
    stem_files::WriteVorbis(vorbisPath, 44100, 2, stem_files::Tones(44100, 2, 1, {440}));
    stem_files::WriteOpus(opusPath, 2, stem_files::Tones(48000, 2, 0.5, {440}));
    const std::string vorbis = stem_files::ReadAll(vorbisPath), opus = stem_files::ReadAll(opusPath);

    mkdir((data + "folder.ogg").c_str(), 0755);
    mkfifo((data + "fifo.ogg").c_str(), 0644);
    folder.WriteData("empty.ogg", "");
    folder.WriteData("text.ogg", "Not audio: the words of a song, perhaps.\n");
    folder.WriteData("flac.ogg", PatchFirstPage(vorbis, 0,
                                                "\x7f"
                                                "FLAC\x01\x00"));
    folder.WriteData("cut.ogg", vorbis.substr(0, 3000));
    folder.WriteData("cut.opus", opus.substr(0, 60));
    // Comment headers whose lengths run past their ends.
    folder.WriteData("comments.ogg", PatchHeader(vorbis, "\x03vorbis", 7, LittleEndian32(0x7FFFFFF0)));
    folder.WriteData("comments.opus", PatchHeader(opus, "OpusTags", 8, LittleEndian32(0x7FFFFFF0)));
    folder.WriteData("slow.ogg", PatchFirstPage(vorbis, 12, LittleEndian32(4000)));
    folder.WriteData("fast.ogg", PatchFirstPage(vorbis, 12, LittleEndian32(384000)));
    stem_files::WriteVorbis(data + "surround.ogg", 44100, 3, stem_files::Tones(44100, 3, 0.2, {440}));
    stem_files::WriteVorbis(data + "long.ogg", 22050, 1, stem_files::Tones(22050, 1, 2, {440}),
                            {0.0f, 15 * 60.0 + 5, "", 7});
    stem_files::WriteOpus(data + "long.opus", 1, stem_files::Tones(48000, 1, 1, {440}), {15 * 60.0 + 5, 7});
    stem_files::WriteVorbis(data + "tagged.ogg", 22050, 1, stem_files::Tones(22050, 1, 0.2, {440}),
                            {0.3f, 0, std::string(17 << 20, 'x'), 7});
    // The start of a real stem, then nothing but a hole up to 129 MiB (a sparse file).
    stem_files::WriteAll(data + "huge.ogg", vorbis);
    ASSERT_EQ(truncate((data + "huge.ogg").c_str(), off_t{129} << 20), 0);
    std::string tagOnly = std::string("ID3\x04\x00\x00\x00\x00\x01\x00", 10);
    tagOnly.resize(tagOnly.size() + 128 + (8 << 20), '\0');
    folder.WriteData("tag.mp3", tagOnly);

    const std::pair<std::string, std::string> cases[] = {
        {"missing.ogg", "there is no such file"},
        {"folder.ogg", "it is not an ordinary file"},
        {"fifo.ogg", "it is not an ordinary file"},
        {"empty.ogg", "the file is empty"},
        {"text.ogg", "it is not an Ogg Vorbis, Opus or MP3 file"},
        {"flac.ogg", "it is not an Ogg Vorbis, Opus or MP3 file"},
        {"cut.ogg", "cut short or damaged"},
        {"cut.opus", "cut short or damaged"},
        {"comments.ogg", "cut short or damaged"},
        {"comments.opus", "cut short or damaged"},
        {"slow.ogg", "its sample rate, 4000 Hz, is outside 8000 to 192000 Hz"},
        {"fast.ogg", "its sample rate, 384000 Hz, is outside 8000 to 192000 Hz"},
        {"surround.ogg", "it has 3 channels (a stem is mono or stereo)"},
        {"long.ogg", "longer than 15 minutes"},
        {"long.opus", "longer than 15 minutes"},
        {"tagged.ogg", "takes reading more than 16 MiB"},
        {"huge.ogg", "the file is larger than 128 MiB"},
        {"tag.mp3", "it holds no MP3 audio it can decode"},
    };
    for (const auto& [name, expected] : cases) {
        const long long readBefore = BytesReadSoFar();
        const auto started = std::chrono::steady_clock::now();
        std::string reason;
        EXPECT_FALSE(OpenStem(data + name, reason)) << name;
        EXPECT_NE(reason.find(expected), std::string::npos) << name << ": " << reason;
        EXPECT_LT(BytesReadSoFar() - readBefore, (MaxStemOpenBytes * 2) + (1 << 20)) << name;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << name;
    }
}

// Damage midway: a stretch of garbage is passed over and the music goes on after it; a file
// cut short plays up to where it was cut. Neither gives more than the file holds.
TEST(StemDecoders, DamageMidwayIsPassedOverOrEndsTheStem) {
    TempAppFolder folder;
    const std::string path = folder.Data() + "song.ogg";
    stem_files::WriteVorbis(path, 44100, 2, stem_files::Tones(44100, 2, 3, {440, 550}));
    const std::string whole = stem_files::ReadAll(path);
    std::string garbled = whole;
    for (size_t i = whole.size() / 3; i < whole.size() / 3 + 4000; ++i) garbled[i] = static_cast<char>(i * 7 + 3);
    folder.WriteData("garbled.ogg", garbled);
    folder.WriteData("cut.ogg", whole.substr(0, whole.size() * 2 / 3));
    for (const auto& [name, least, most] :
         {std::tuple{"garbled.ogg", 44100L * 2, 44100L * 3}, std::tuple{"cut.ogg", 44100L, 44100L * 2 + 22050}}) {
        std::string reason;
        const auto stem = OpenStem(folder.Data() + name, reason);
        ASSERT_TRUE(stem) << name << ": " << reason;
        const long frames = DecodeWhole(*stem).frames;
        EXPECT_GE(frames, least) << name;
        EXPECT_LE(frames, most) << name;
    }
}

// The converter gives the same samples however the stem is handed to it, and output frame n
// lies exactly at input time n * inRate / outRate: a sine comes out as the same sine at the
// new rate, and after twenty seconds fed a buffer at a time it is not a frame off.
TEST(StemResampler, SameSamplesWhateverTheChunksAndInStepWithTheFile) {
    const std::vector<float> input = stem_files::Tones(48000, 2, 0.5, {1000}, 0.5f);
    const auto convert = [&](long inRate, size_t chunkFrames) {
        StemResampler converter(inRate, 2, 44100, 2);
        std::vector<float> out;
        for (size_t at = 0; at < input.size(); at += chunkFrames * 2) {
            const size_t n = std::min(chunkFrames * 2, input.size() - at);
            converter.Put(input.data() + at, static_cast<int>(n / 2));
            const size_t before = out.size();
            out.resize(before + converter.Available());
            converter.Get(out.data() + before, out.size() - before);
        }
        converter.End();
        const size_t before = out.size();
        out.resize(before + converter.Available());
        converter.Get(out.data() + before, out.size() - before);
        return out;
    };
    for (const long rate : {48000L, 22050L, 44100L, 8000L, 192000L}) {
        const std::vector<float> whole = convert(rate, input.size());
        // Every output frame whose time lies within the input: ceil(frames * 44100 / rate).
        const auto frames = static_cast<long>(input.size() / 2);
        EXPECT_EQ(static_cast<long>(whole.size() / 2), (frames * 44100 + rate - 1) / rate) << rate;
        for (const size_t chunk : {1u, 7u, 512u, 4096u})
            EXPECT_TRUE(convert(rate, chunk) == whole) << rate << " " << chunk;
    }

    // 48 kHz to 44.1 kHz: the same sine, away from the ends.
    std::vector<float> sine(48000);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = static_cast<float>(0.5 * std::sin(2 * M_PI * 1000 * i / 48000.0));
    StemResampler toDevice(48000, 1, 44100, 1);
    toDevice.Put(sine.data(), static_cast<int>(sine.size()));
    std::vector<float> out(toDevice.Available());
    toDevice.Get(out.data(), out.size());
    double worst = 0;
    for (size_t n = 100; n < out.size() - 100; ++n)
        worst = std::max(worst, std::fabs(out[n] - 0.5 * std::sin(2 * M_PI * 1000 * static_cast<double>(n) / 44100.0)));
    EXPECT_LT(worst, 1e-3);

    // Twenty seconds of 48 kHz fed a buffer at a time: exactly twenty seconds at 44.1 kHz.
    StemResampler converter(48000, 1, 44100, 2);
    std::vector<float> block(512, 0.25f), sink(8192);
    long produced = 0;
    for (long fed = 0; fed < 20L * 48000; fed += 512) {
        converter.Put(block.data(), 512);
        while (converter.Available() > 0) produced += static_cast<long>(converter.Get(sink.data(), sink.size()) / 2);
    }
    converter.End();
    while (converter.Available() > 0) produced += static_cast<long>(converter.Get(sink.data(), sink.size()) / 2);
    EXPECT_EQ(produced, 20L * 44100);
}

// What lies above the new rate's Nyquist frequency is filtered out, not folded down; what
// lies below passes at its level. Mono is doubled, stereo averaged.
TEST(StemResampler, FiltersWhatTheNewRateCannotHoldAndMatchesChannels) {
    const auto rms = [](const std::vector<float>& samples) {
        double sum = 0;
        for (size_t i = 2000; i < samples.size() - 2000; ++i) sum += samples[i] * samples[i];
        return std::sqrt(sum / static_cast<double>(samples.size() - 4000));
    };
    const auto through = [](const std::vector<float>& in, long rate, int inChannels, int outChannels) {
        StemResampler converter(rate, inChannels, 44100, outChannels);
        converter.Put(in.data(), static_cast<int>(in.size() / static_cast<size_t>(inChannels)));
        converter.End();
        std::vector<float> out(converter.Available());
        converter.Get(out.data(), out.size());
        return out;
    };
    std::vector<float> high(48000), low(48000);
    for (size_t i = 0; i < high.size(); ++i) {
        high[i] = static_cast<float>(0.5 * std::sin(2 * M_PI * 23000 * static_cast<double>(i) / 48000));
        low[i] = static_cast<float>(0.5 * std::sin(2 * M_PI * 5000 * static_cast<double>(i) / 48000));
    }
    EXPECT_LT(rms(through(high, 48000, 1, 1)), rms(high) / 100);  // 40 dB down at least
    EXPECT_NEAR(rms(through(low, 48000, 1, 1)), rms(low), rms(low) * 0.01);

    const std::vector<float> mono = {0.25f, -0.5f, 0.75f};
    EXPECT_EQ(through(mono, 44100, 1, 2), (std::vector<float>{0.25f, 0.25f, -0.5f, -0.5f, 0.75f, 0.75f}));
    const std::vector<float> stereo = {0.25f, 0.75f, -0.5f, 0.0f};
    EXPECT_EQ(through(stereo, 44100, 2, 1), (std::vector<float>{0.5f, -0.25f}));
}
