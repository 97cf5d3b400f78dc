#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "files/Files.h"
#include "sdl/sound/SdlSound.h"
#include "sdl/sound/SoundPieces.h"

// MP3 pieces: the file between its tags, the decoder SDL2_mixer uses (set up the same way),
// and its output converted to the device's format a fragment at a time as it plays.

namespace {

// The most zero padding after an ID3v2 tag that is passed over (a tag's padding is a few
// KiB). Zeros beyond it are handed to the decoder, which finds no frame in them and gives
// up soon, so that a file of gigabytes of zeros is refused at once.
constexpr off_t MaxTagPadding = off_t{1} << 20;

// An MP3 as SDL2_mixer recognises one by its first bytes: an ID3v2 tag or an MPEG Layer III
// frame header.
bool LooksLikeMp3(const uint8_t* magic) {
    return std::memcmp(magic, "ID3", 3) == 0 || (magic[0] == 0xFF && (magic[1] & 0xE6) == 0xE2);
}

}  // namespace

// Opens the file and finds its audio between the tags; false when it cannot be read.
bool SdlSound::Mp3File::Open(const std::string& path) {
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const off_t size = lseek(fd, 0, SEEK_END);
    if (size < 0) return false;
    length = size;
    uint8_t header[10];
    if (length >= 10 && pread(fd, header, 10, 0) == 10 && std::memcmp(header, "ID3", 3) == 0 && header[3] != 0xFF &&
        header[4] != 0xFF && header[6] < 0x80 && header[7] < 0x80 && header[8] < 0x80 && header[9] < 0x80) {
        off_t tag = 10 + ((header[6] << 21) | (header[7] << 14) | (header[8] << 7) | header[9]);
        if (header[5] & 0x10) tag += 10;  // a footer follows
        // Zero padding after the tag belongs to it.
        uint8_t block[65536];
        const off_t paddingEnd = std::min(length, tag + MaxTagPadding);
        for (ssize_t got; tag < paddingEnd && (got = pread(fd, block, std::min<off_t>(sizeof block, paddingEnd - tag), tag)) > 0;) {
            const auto zeros = std::find_if(block, block + got, [](uint8_t byte) { return byte != 0; }) - block;
            tag += zeros;
            if (zeros < got) break;
        }
        start = std::min(tag, length);
        length -= start;
    }
    char tail[3];
    if (length >= 128 && pread(fd, tail, 3, start + length - 128) == 3 && std::memcmp(tail, "TAG", 3) == 0)
        length -= 128;
    return true;
}

std::unique_ptr<SdlSound::Piece> SdlSound::LoadMp3(const std::string& path, int& error) {
    if (!IsRegularFile(path) || access(path.c_str(), R_OK) != 0) {
        error = Mp3FileNotFound;
        return nullptr;
    }
    // The decoder is set up as SDL2_mixer sets it up when it decodes an MP3 into a sound
    // (any rate, mono or stereo, any sample format, converted to the device's by an SDL
    // audio stream), so that the samples are the same; only one fragment is decoded ahead.
    error = Mp3CannotDecode;
    auto piece = std::make_unique<Piece>();
    piece->kind = Mp3;
    uint8_t magic[4];
    if (!piece->file.Open(path) || pread(piece->file.fd, magic, 4, 0) != 4 || !LooksLikeMp3(magic)) return nullptr;
    int result = MPG123_OK;
    piece->decoder = mpg123_new(nullptr, &result);
    if (!piece->decoder || result != MPG123_OK) return nullptr;
    // Quiet: a damaged file would have the decoder write a line for every frame it drops.
    if (mpg123_param(piece->decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0) != MPG123_OK ||
        mpg123_replace_reader_handle(piece->decoder, &Mp3File::Read, &Mp3File::Seek, &Mp3File::Cleanup) != MPG123_OK ||
        mpg123_format_none(piece->decoder) != MPG123_OK)
        return nullptr;
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(piece->decoder, rates[i], MPG123_MONO | MPG123_STEREO,
                      MPG123_ENC_SIGNED_8 | MPG123_ENC_UNSIGNED_8 | MPG123_ENC_SIGNED_16 | MPG123_ENC_UNSIGNED_16 |
                          MPG123_ENC_SIGNED_32 | MPG123_ENC_FLOAT_32);
    if (mpg123_open_handle(piece->decoder, &piece->file) != MPG123_OK || !NewConverter(*piece) ||
        mpg123_seek(piece->decoder, 0, SEEK_SET) < 0)
        return nullptr;
    piece->decoded.resize(static_cast<size_t>(AudioFrames) * 4);
    piece->fragment.resize(static_cast<size_t>(AudioFrames) * 2 * static_cast<size_t>(channels_));
    FillFragment(*piece);
    error = 0;
    return piece;
}

// A converter from the decoder's current output format to the device's.
bool SdlSound::NewConverter(Piece& piece) {
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(piece.decoder, &rate, &channels, &encoding) != MPG123_OK) return false;
    SDL_AudioFormat format = 0;
    switch (encoding) {
        case MPG123_ENC_SIGNED_8: format = AUDIO_S8; break;
        case MPG123_ENC_UNSIGNED_8: format = AUDIO_U8; break;
        case MPG123_ENC_SIGNED_16: format = AUDIO_S16SYS; break;
        case MPG123_ENC_UNSIGNED_16: format = AUDIO_U16SYS; break;
        case MPG123_ENC_SIGNED_32: format = AUDIO_S32SYS; break;
        case MPG123_ENC_FLOAT_32: format = AUDIO_F32SYS; break;
        default: return false;
    }
    if (piece.converter) SDL_FreeAudioStream(piece.converter);
    piece.converter = SDL_NewAudioStream(format, static_cast<Uint8>(channels), static_cast<int>(rate), format_,
                                         static_cast<Uint8>(channels_), frequency_);
    return piece.converter != nullptr;
}

// Takes converted samples, or decodes one more read into the converter (then 0): the
// decoding step of SDL2_mixer's MP3 player, done the same way so that the same samples come.
int SdlSound::Mp3GetSome(Piece& piece, uint8_t* out, int bytes, bool& done) {
    if (piece.converter) {
        const int got = SDL_AudioStreamGet(piece.converter, out, bytes);
        if (got != 0) return got;
    }
    if (piece.decoderDone) {
        done = true;
        return 0;
    }
    size_t amount = 0;
    switch (mpg123_read(piece.decoder, piece.decoded.data(), piece.decoded.size(), &amount)) {
        case MPG123_OK:
            return SDL_AudioStreamPut(piece.converter, piece.decoded.data(), static_cast<int>(amount)) < 0 ? -1 : 0;
        case MPG123_NEW_FORMAT: return NewConverter(piece) ? 0 : -1;
        case MPG123_DONE:  // its last read may still bring samples
            if (amount > 0 && SDL_AudioStreamPut(piece.converter, piece.decoded.data(), static_cast<int>(amount)) < 0)
                return -1;
            piece.decoderDone = true;
            SDL_AudioStreamFlush(piece.converter);
            return 0;
        default: return -1;  // a decoding error ends the piece there
    }
}

// Fills the fragment with the next device buffer's worth of samples, as SDL2_mixer fills
// each fragment of a decoded sound: a fragment that is not full is the last, and so is one
// during which the decoder gave nothing ten times in a row.
void SdlSound::FillFragment(Piece& piece) {
    const int size = static_cast<int>(piece.fragment.size());
    uint8_t* out = piece.fragment.data();
    int left = size, idle = 0;
    bool done = false;
    while (left > 0 && !done) {
        const int got = Mp3GetSome(piece, out, left, done);
        if (got < 0) break;
        if (got == 0) {
            if (++idle > 10) done = true;
            continue;
        }
        idle = 0;
        out += got;
        left -= got;
    }
    piece.fragmentFill = size - left;
    piece.fragmentUsed = 0;
    piece.lastFragment = left > 0;
}
