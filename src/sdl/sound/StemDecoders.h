// The decoders of an own song's stems: Ogg Vorbis, Opus and MP3 files, each decoded a little
// at a time as it plays (never a whole file into memory), into 32-bit float samples at the
// file's own rate, mono or stereo. Every file is read within fixed bounds, and one that is no
// such audio, is cut short or is built to harm is refused with a reason, never a crash or a
// freeze. Used by the stems' mixing (Stems.cpp), the tests and the fuzz targets; nothing of
// SDL here.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The bounds of a stem file. A real stem of a 15-minute song is at most a few tens of
// megabytes (Opus's highest rate, 510 kbit/s, makes 57 MB).
inline constexpr off_t MaxStemFileBytes = off_t{128} << 20;
inline constexpr int MaxStemSeconds = 15 * 60;
inline constexpr long MinStemRate = 8000;
inline constexpr long MaxStemRate = 192000;
// What opening a file may read: its headers (a picture in the tags can take a few MiB) and,
// to learn its length, its last pages. A file that needs more is refused.
inline constexpr off_t MaxStemOpenBytes = off_t{16} << 20;
// What one Read may read of the file: far more than a buffer's worth of any real stem, and
// little enough that garbage between pages cannot hold the mixer up.
inline constexpr off_t MaxStemReadBytes = off_t{1} << 20;

// A stem file read through a descriptor, in blocks read ahead, within a budget of bytes
// that the decoder's callbacks may read before they are told the file has ended.
struct StemFile {
    int fd = -1;
    off_t size = 0;
    off_t position = 0;
    off_t budget = MaxStemOpenBytes;  // bytes the decoder may still read
    std::vector<uint8_t> ahead;
    off_t aheadStart = 0;

    StemFile() = default;
    StemFile(const StemFile&) = delete;
    StemFile& operator=(const StemFile&) = delete;
    ~StemFile();

    // Opens an ordinary file of at most MaxStemFileBytes; false with a reason otherwise.
    bool Open(const std::string& path, std::string& reason);
    // Reads at most `bytes` at the current position; 0 at the end or when the budget is
    // spent, -1 on a read error.
    long Read(void* out, size_t bytes);
    // Moves the position (SEEK_SET, SEEK_CUR, SEEK_END); false when it would leave the file.
    bool Seek(int64_t offset, int whence);
};

class StemDecoder {
public:
    virtual ~StemDecoder() = default;
    // The samples' rate and channels (1 or 2) as Read gives them now. Chained Ogg streams
    // and MP3 files may change them between two Reads.
    long Rate() const { return rate_; }
    int Channels() const { return channels_; }
    // Decodes up to `frames` frames, interleaved, into `out` (room for frames * 2 floats).
    // Returns the frames given; 0 once the stem has ended (its end, a damage that cannot be
    // passed over, MaxStemSeconds of music, or more changes of format than a real file has).
    int Read(float* out, int frames);

protected:
    // One decoding step: frames given (at most `frames`), 0 at the end, -1 for a damaged
    // stretch that was passed over (nothing given this time).
    virtual int Decode(float* out, int frames) = 0;

    StemFile file_;
    long rate_ = 0;
    int channels_ = 0;

private:
    double secondsGiven_ = 0;
    long lastRate_ = 0;
    int lastChannels_ = 0;
    int formatChanges_ = 0;  // the first format counts as one
    bool ended_ = false;
};

// The kind of stem a file holds, by its first bytes (not its name: a pack may name an Opus
// file .ogg).
enum class StemFormat { Unknown, Vorbis, Opus, Mp3 };
StemFormat StemFormatOf(const uint8_t* head, size_t size);

// Opens a stem file of any of the three kinds and decodes nothing yet. Nothing, with one
// sentence in `reason` (such as "not an Ogg Vorbis, Opus or MP3 file"), when it cannot play.
std::unique_ptr<StemDecoder> OpenStem(const std::string& path, std::string& reason);
// The same for one kind, whatever the file holds (for the fuzz targets).
std::unique_ptr<StemDecoder> OpenVorbisStem(const std::string& path, std::string& reason);
std::unique_ptr<StemDecoder> OpenOpusStem(const std::string& path, std::string& reason);
std::unique_ptr<StemDecoder> OpenMp3Stem(const std::string& path, std::string& reason);
