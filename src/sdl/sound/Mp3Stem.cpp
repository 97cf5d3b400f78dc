#include <mpg123.h>

#include <mutex>

#include "sdl/sound/StemDecoders.h"

// MP3 stems through mpg123, streamed as the songs' MP3 music is, but into float samples at
// the file's own rate: the decoder passes over the tags itself and gives up on a file in
// which it finds no frame within its usual resynchronisation limit.

namespace {

class Mp3Stem : public StemDecoder {
public:
    ~Mp3Stem() override {
        if (decoder_) {
            mpg123_close(decoder_);
            mpg123_delete(decoder_);
        }
    }

    bool Open(const std::string& path, std::string& reason) {
        static std::once_flag ready;
        std::call_once(ready, [] { mpg123_init(); });
        if (!file_.Open(path, reason)) return false;
        reason = "it holds no MP3 audio it can decode";
        int result = MPG123_OK;
        decoder_ = mpg123_new(nullptr, &result);
        if (!decoder_ || result != MPG123_OK) return false;
        // Quiet: a damaged file would have the decoder write a line for every frame it drops.
        if (mpg123_param(decoder_, MPG123_ADD_FLAGS, MPG123_QUIET, 0) != MPG123_OK ||
            mpg123_replace_reader_handle(decoder_, &ReadFile, &SeekFile, &Cleanup) != MPG123_OK ||
            mpg123_format_none(decoder_) != MPG123_OK)
            return false;
        const long* rates = nullptr;
        size_t rateCount = 0;
        mpg123_rates(&rates, &rateCount);
        for (size_t i = 0; i < rateCount; ++i)
            mpg123_format(decoder_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
        int encoding = 0;
        if (mpg123_open_handle(decoder_, &file_) != MPG123_OK ||
            mpg123_getformat(decoder_, &rate_, &channels_, &encoding) != MPG123_OK) {
            if (file_.budget <= 0)
                reason = "opening it takes reading more than " + std::to_string(MaxStemOpenBytes >> 20) +
                         " MiB without finding MP3 audio";
            return false;
        }
        // The length as the decoder knows it without reading the whole file: from its
        // header frame, or estimated from the file's size.
        const off_t frames = mpg123_length(decoder_);
        if (frames > 0 && rate_ > 0 && static_cast<double>(frames) / static_cast<double>(rate_) > MaxStemSeconds) {
            reason = "it lasts longer than " + std::to_string(MaxStemSeconds / 60) + " minutes";
            return false;
        }
        return true;
    }

protected:
    int Decode(float* out, int frames) override {
        if (done_) return 0;
        size_t bytes = 0;
        const size_t frameBytes = sizeof(float) * static_cast<size_t>(channels_);
        switch (mpg123_read(decoder_, out, static_cast<size_t>(frames) * frameBytes, &bytes)) {
            case MPG123_OK: return static_cast<int>(bytes / frameBytes);
            case MPG123_NEW_FORMAT: {
                int encoding = 0;
                if (mpg123_getformat(decoder_, &rate_, &channels_, &encoding) != MPG123_OK || channels_ < 1 ||
                    channels_ > 2)
                    return 0;
                return -1;  // nothing given this time; the samples come in the new format
            }
            case MPG123_DONE:  // its last read may still bring samples
                done_ = true;
                return static_cast<int>(bytes / frameBytes);
            default: return 0;  // a decoding error ends the stem there
        }
    }

private:
    static mpg123_ssize_t ReadFile(void* self, void* out, size_t bytes) {
        return static_cast<StemFile*>(self)->Read(out, bytes);
    }
    static off_t SeekFile(void* self, off_t offset, int whence) {
        auto& file = *static_cast<StemFile*>(self);
        return file.Seek(offset, whence) ? file.position : -1;
    }
    static void Cleanup(void*) {}

    mpg123_handle* decoder_ = nullptr;
    bool done_ = false;
};

}  // namespace

std::unique_ptr<StemDecoder> OpenMp3Stem(const std::string& path, std::string& reason) {
    auto stem = std::make_unique<Mp3Stem>();
    if (!stem->Open(path, reason)) return nullptr;
    return stem;
}
