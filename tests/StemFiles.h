// Stem files made on the spot for the stem tests, the fuzz seeds and the benchmark: Ogg
// Vorbis (libvorbisenc) and Ogg Opus (libopus, in Ogg pages written with libogg) of given
// samples, and files of any length made by repeating the audio packets of a short stretch,
// so that a 15-minute stem costs a fraction of a second to write.
#pragma once

#include <ogg/ogg.h>
#include <opus.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace stem_files {

// `seconds` of interleaved samples: a chord of sines at these frequencies and a little noise,
// each channel a little different, reaching `peak`.
inline std::vector<float> Tones(long rate, int channels, double seconds, std::vector<double> frequencies,
                                float peak = 0.6f, unsigned seed = 1) {
    const auto frames = static_cast<size_t>(seconds * static_cast<double>(rate));
    std::vector<float> samples(frames * static_cast<size_t>(channels));
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            double v = 0;
            for (size_t k = 0; k < frequencies.size(); ++k)
                v += std::sin(2 * M_PI * frequencies[k] * (1 + 0.002 * c) * static_cast<double>(i) /
                              static_cast<double>(rate));
            seed = seed * 1103515245u + 12345u;
            v = v / static_cast<double>(frequencies.size()) +
                0.05 * (static_cast<double>(seed >> 16 & 0x7FFF) / 16384.0 - 1);
            samples[i * static_cast<size_t>(channels) + static_cast<size_t>(c)] = static_cast<float>(v) * peak / 1.05f;
        }
    return samples;
}

class OggWriter {
public:
    explicit OggWriter(const std::string& path, int serial = 7) : out_(path, std::ios::binary) {
        ogg_stream_init(&stream_, serial);
    }
    ~OggWriter() { ogg_stream_clear(&stream_); }
    void Packet(const unsigned char* data, long bytes, int64_t granule, bool first, bool last, bool flush = false) {
        ogg_packet packet{};
        packet.packet = const_cast<unsigned char*>(data);
        packet.bytes = bytes;
        packet.b_o_s = first;
        packet.e_o_s = last;
        packet.granulepos = granule;
        packet.packetno = packetNo_++;
        ogg_stream_packetin(&stream_, &packet);
        Pages(flush || last);
    }
    void Packet(ogg_packet& packet, bool flush = false) {
        ogg_stream_packetin(&stream_, &packet);
        Pages(flush || packet.e_o_s);
    }
    void Pages(bool flush) {
        ogg_page page;
        while (flush ? ogg_stream_flush(&stream_, &page) : ogg_stream_pageout(&stream_, &page)) {
            out_.write(reinterpret_cast<const char*>(page.header), page.header_len);
            out_.write(reinterpret_cast<const char*>(page.body), page.body_len);
        }
    }

private:
    std::ofstream out_;
    ogg_stream_state stream_{};
    int64_t packetNo_ = 0;
};

struct VorbisOptions {
    float quality = 0.3f;
    double repeatToSeconds = 0;  // when set, the audio packets are played again and again up to this length
    std::string comment;         // a comment of this text (a huge one makes huge headers)
    int serial = 7;              // the stream's serial number (links of a chained file differ)
};

// An Ogg Vorbis file of these samples (interleaved), at `rate` with `channels`.
inline void WriteVorbis(const std::string& path, long rate, int channels, const std::vector<float>& samples,
                        const VorbisOptions& options = {}) {
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, options.quality) != 0) std::abort();
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    if (!options.comment.empty()) vorbis_comment_add_tag(&comment, "DESCRIPTION", options.comment.c_str());
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    OggWriter writer(path, options.serial);
    ogg_packet header, commentPacket, codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codebooks);
    writer.Packet(header, true);
    writer.Packet(commentPacket);
    writer.Packet(codebooks, true);

    // The audio packets, kept when they are to be repeated.
    std::vector<std::vector<unsigned char>> packets;
    std::vector<long> sizes;  // each packet's block size
    const bool repeat = options.repeatToSeconds > 0;
    const auto drain = [&] {
        ogg_packet packet;
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                if (repeat) {
                    packets.emplace_back(packet.packet, packet.packet + packet.bytes);
                    sizes.push_back(vorbis_packet_blocksize(&info, &packet));
                } else {
                    writer.Packet(packet);
                }
            }
        }
    };
    const size_t frames = samples.size() / static_cast<size_t>(channels);
    for (size_t at = 0; at < frames;) {
        const size_t n = std::min<size_t>(1024, frames - at);
        float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
        for (size_t i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                buffer[c][i] = samples[(at + i) * static_cast<size_t>(channels) + static_cast<size_t>(c)];
        vorbis_analysis_wrote(&dsp, static_cast<int>(n));
        at += n;
        drain();
    }
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    if (repeat) {
        // The packets of the middle of the stretch, again and again, each page's position
        // counted from the block sizes as a decoder counts it.
        const size_t from = 2, to = packets.size() - 2;
        const auto total = static_cast<int64_t>(options.repeatToSeconds * static_cast<double>(rate));
        int64_t granule = 0;
        long previous = 0;
        for (size_t k = from, count = 0;; ++count) {
            const long size = sizes[k];
            if (count > 0) granule += previous / 4 + size / 4;
            previous = size;
            const bool last = granule >= total;
            writer.Packet(packets[k].data(), static_cast<long>(packets[k].size()), granule, false, last);
            if (last) break;
            k = k + 1 < to ? k + 1 : from;
        }
    }
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
}

struct OpusOptions {
    double repeatToSeconds = 0;  // when set, the audio packets are played again and again up to this length
    int serial = 7;
};

// An Ogg Opus file of these 48 kHz samples (interleaved), mono or stereo.
inline void WriteOpus(const std::string& path, int channels, const std::vector<float>& samples,
                      const OpusOptions& options = {}) {
    int error = 0;
    OpusEncoder* encoder = opus_encoder_create(48000, channels, OPUS_APPLICATION_AUDIO, &error);
    if (!encoder) std::abort();
    opus_int32 lookahead = 0;
    opus_encoder_ctl(encoder, OPUS_GET_LOOKAHEAD(&lookahead));
    OggWriter writer(path, options.serial);
    unsigned char head[19] = {'O', 'p', 'u', 's', 'H', 'e', 'a', 'd', 1, static_cast<unsigned char>(channels)};
    head[10] = static_cast<unsigned char>(lookahead & 0xFF);
    head[11] = static_cast<unsigned char>(lookahead >> 8);
    const uint32_t inputRate = 48000;
    std::memcpy(head + 12, &inputRate, 4);  // little-endian machines only, as the tests run
    writer.Packet(head, sizeof head, 0, true, false, true);
    const unsigned char tags[] = {'O', 'p', 'u', 's', 'T', 'a', 'g', 's', 4, 0, 0, 0, 't', 'e', 's', 't', 0, 0, 0, 0};
    writer.Packet(tags, sizeof tags, 0, false, false, true);

    constexpr int FrameSize = 960;  // 20 ms
    const size_t frames = samples.size() / static_cast<size_t>(channels);
    std::vector<std::vector<unsigned char>> packets;
    std::vector<float> frame(static_cast<size_t>(FrameSize * channels));
    unsigned char packet[4000];
    // The encoder's look-ahead is made up by pre-skip: the samples come out that much later.
    for (size_t at = 0; at < frames + static_cast<size_t>(lookahead); at += FrameSize) {
        for (size_t i = 0; i < frame.size(); ++i) {
            const size_t index = at * static_cast<size_t>(channels) + i;
            frame[i] = index < samples.size() ? samples[index] : 0.0f;
        }
        const int bytes = opus_encode_float(encoder, frame.data(), FrameSize, packet, sizeof packet);
        if (bytes < 0) std::abort();
        packets.emplace_back(packet, packet + bytes);
    }
    opus_encoder_destroy(encoder);
    const int64_t length = options.repeatToSeconds > 0 ? static_cast<int64_t>(options.repeatToSeconds * 48000)
                                                       : static_cast<int64_t>(frames);
    int64_t granule = 0;
    for (size_t k = 0, count = 0;; ++count) {
        granule += FrameSize;
        const bool last = granule >= length + lookahead;
        writer.Packet(packets[k].data(), static_cast<long>(packets[k].size()), last ? length + lookahead : granule,
                      false, last);
        if (last) break;
        k = k + 1 < packets.size() ? k + 1 : 0;
    }
}

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace stem_files
