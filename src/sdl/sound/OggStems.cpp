/*
 * Opens Ogg Vorbis and Opus stems as StemDecoders, with static callbacks routing each library's
 * reads, seeks and tells into the decoder's StemFile. Open turns a library failure into a sentence
 * for the player, checks every link of a chained stream, totals the length against MaxStemSeconds
 * and sets rate_ and channels_ before any Decode. Decode then writes interleaved float frames and
 * returns -1 on a hole in the stream, 0 at the end or on an error. OpenVorbisStem and OpenOpusStem
 * return null, with the reason set, when Open fails.
 */
#include <opusfile.h>
#include <vorbis/vorbisfile.h>

#include <cstdio>

#include "sdl/sound/StemDecoders.h"

// Ogg Vorbis stems through libvorbisfile and Opus stems through libopusfile, both reading
// the file through its budget: every link of a chained stream mono or stereo at a rate
// within bounds, the whole at most MaxStemSeconds long.

namespace {

// One decimal place: 612.34 seconds becomes "612.3".
std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return text;
}

bool TooLong(double seconds, std::string& reason) {
    if (seconds <= MaxStemSeconds) return false;
    reason = "it lasts " + Seconds(seconds) + " s, longer than " + std::to_string(MaxStemSeconds / 60) + " minutes";
    return true;
}

bool ChannelsPlayable(int channels, std::string& reason) {
    if (channels == 1 || channels == 2) return true;
    reason = "it has " + std::to_string(channels) + " channels (a stem is mono or stereo)";
    return false;
}

// Why opening failed when the budget was spent: the decoder saw the file end early.
std::string BudgetReason() {
    // The budget is shown in whole MiB, rounded down by the shift.
    return "opening it takes reading more than " + std::to_string(MaxStemOpenBytes >> 20) +
           " MiB (headers or tags that large, or no audio where it should be)";
}

class VorbisStem : public StemDecoder {
public:
    ~VorbisStem() override {
        // opened_ is set only after ov_open_callbacks returned 0, so a failed open is never
        // cleared here.
        if (opened_) ov_clear(&vorbis_);
    }

    bool Open(const std::string& path, std::string& reason) {
        if (!file_.Open(path, reason)) return false;
        // The close callback is null, so libvorbisfile never closes file_.
        const ov_callbacks callbacks = {&ReadFile, &SeekFile, nullptr, &TellFile};
        const int result = ov_open_callbacks(&file_, &vorbis_, nullptr, 0, callbacks);
        if (result != 0) {
            // A spent budget is tested first: the library then only saw the file end early, and
            // its own code would blame the file.
            if (file_.budget <= 0)
                reason = BudgetReason();
            else if (result == OV_ENOTVORBIS)
                reason = "it holds no Vorbis stream it can read (cut short or damaged)";
            else if (result == OV_EVERSION)
                reason = "it is of a Vorbis version this game does not play";
            else if (result == OV_EBADHEADER)
                reason = "its Vorbis headers are cut short or damaged";
            else
                reason = "it is damaged or cut short";
            return false;
        }
        opened_ = true;
        double seconds = 0;
        for (int link = 0; link < ov_streams(&vorbis_); ++link) {
            const vorbis_info* info = ov_info(&vorbis_, link);
            if (!info || !ChannelsPlayable(info->channels, reason)) return false;
            if (info->rate < MinStemRate || info->rate > MaxStemRate) {
                reason = "its sample rate, " + std::to_string(info->rate) + " Hz, is outside " +
                         std::to_string(MinStemRate) + " to " + std::to_string(MaxStemRate) + " Hz";
                return false;
            }
            const ogg_int64_t frames = ov_pcm_total(&vorbis_, link);
            // ov_pcm_total is negative for a stream it cannot measure, which then adds nothing;
            // 441000 frames at 44100 Hz add 10.0 s.
            if (frames > 0) seconds += static_cast<double>(frames) / static_cast<double>(info->rate);
        }
        if (TooLong(seconds, reason)) return false;
        // Opened, a chained file would begin with its second link: back to the first page.
        if (ov_streams(&vorbis_) > 1 && ov_raw_seek(&vorbis_, 0) != 0) {
            reason = "it is damaged";
            return false;
        }
        // The first link's format stands until Decode reads frames from another link.
        const vorbis_info* first = ov_info(&vorbis_, 0);
        rate_ = first->rate;
        channels_ = first->channels;
        return true;
    }

protected:
    int Decode(float* out, int frames) override {
        float** pcm = nullptr;
        int link = 0;
        // ov_read_float returns at most `frames` frames, one array per channel, and reports the
        // link they came from.
        const long got = ov_read_float(&vorbis_, &pcm, frames, &link);
        // Only a hole returns -1; the end of the stream and every other error return 0.
        if (got == OV_HOLE) return -1;
        if (got <= 0) return 0;
        // Every link was checked when the file was opened.
        const vorbis_info* info = ov_info(&vorbis_, link);
        if (!info || info->channels < 1 || info->channels > 2) return 0;
        // rate_ and channels_ follow the link being read, so they can change between two calls.
        rate_ = info->rate;
        channels_ = info->channels;
        // Interleaves the channels: stereo with got = 3 writes L0 R0 L1 R1 L2 R2.
        for (long i = 0; i < got; ++i)
            for (int c = 0; c < channels_; ++c) *out++ = pcm[c][i];
        return static_cast<int>(got);
    }

private:
    static size_t ReadFile(void* out, size_t size, size_t count, void* self) {
        const long got = static_cast<StemFile*>(self)->Read(out, size * count);
        // Turns bytes into whole items: size 1 and 1000 bytes read give 1000; a failed read gives
        // 0, which libvorbisfile takes as the end.
        return got > 0 ? static_cast<size_t>(got) / (size ? size : 1) : 0;
    }
    static int SeekFile(void* self, ogg_int64_t offset, int whence) {
        return static_cast<StemFile*>(self)->Seek(offset, whence) ? 0 : -1;
    }
    static long TellFile(void* self) { return static_cast<long>(static_cast<StemFile*>(self)->position); }

    OggVorbis_File vorbis_{};
    bool opened_ = false;
};

// Opus always decodes at 48 kHz; read as stereo (a mono link gives the same sample on both
// sides, as the sound device's own conversion would).
class OpusStem : public StemDecoder {
public:
    ~OpusStem() override {
        if (opus_) op_free(opus_);
    }

    bool Open(const std::string& path, std::string& reason) {
        if (!file_.Open(path, reason)) return false;
        // libopusfile's order is read, seek, tell, close; close is null here as well.
        const OpusFileCallbacks callbacks = {&ReadFile, &SeekFile, &TellFile, nullptr};
        int result = 0;
        // result is only set to an error code when op_open_callbacks returns null.
        opus_ = op_open_callbacks(&file_, &callbacks, nullptr, 0, &result);
        if (!opus_) {
            if (file_.budget <= 0)
                reason = BudgetReason();
            else if (result == OP_ENOTFORMAT)
                reason = "it holds no Opus stream it can read (cut short or damaged)";
            else if (result == OP_EVERSION || result == OP_EIMPL)
                reason = "it uses an Opus version or feature this game does not play";
            else if (result == OP_EBADHEADER)
                reason = "its Opus headers are cut short or damaged";
            else
                reason = "it is damaged or cut short";
            return false;
        }
        for (int link = 0; link < op_link_count(opus_); ++link) {
            const OpusHead* head = op_head(opus_, link);
            if (!head || !ChannelsPlayable(head->channel_count, reason)) return false;
        }
        // op_pcm_total with -1 counts every link in 48 kHz samples per channel: 28,800,000 gives
        // 600.0 s. A negative total skips the length check.
        const ogg_int64_t frames = op_pcm_total(opus_, -1);
        if (frames > 0 && TooLong(static_cast<double>(frames) / 48000.0, reason)) return false;
        rate_ = 48000;
        channels_ = 2;
        return true;
    }

protected:
    int Decode(float* out, int frames) override {
        // The size is given in floats, two per frame; the return value counts frames.
        const int got = op_read_float_stereo(opus_, out, frames * 2);
        if (got == OP_HOLE) return -1;
        return got > 0 ? got : 0;
    }

private:
    static int ReadFile(void* self, unsigned char* out, int bytes) {
        // A negative size reads nothing, and a negative return from Read reaches libopusfile as an
        // error.
        const long got = static_cast<StemFile*>(self)->Read(out, bytes > 0 ? static_cast<size_t>(bytes) : 0);
        return static_cast<int>(got);
    }
    static int SeekFile(void* self, opus_int64 offset, int whence) {
        return static_cast<StemFile*>(self)->Seek(offset, whence) ? 0 : -1;
    }
    static opus_int64 TellFile(void* self) { return static_cast<StemFile*>(self)->position; }

    OggOpusFile* opus_ = nullptr;
};

}  // namespace

std::unique_ptr<StemDecoder> OpenVorbisStem(const std::string& path, std::string& reason) {
    // The stem is freed by its unique_ptr when Open fails.
    auto stem = std::make_unique<VorbisStem>();
    if (!stem->Open(path, reason)) return nullptr;
    return stem;
}

std::unique_ptr<StemDecoder> OpenOpusStem(const std::string& path, std::string& reason) {
    auto stem = std::make_unique<OpusStem>();
    if (!stem->Open(path, reason)) return nullptr;
    return stem;
}
