#include "pictures/GifPicture.h"

#include <gif_lib.h>

#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

namespace {

// giflib reads the file through this, from the bytes the header check read.
struct GifSource {
    PictureBytes& bytes;
    uint64_t position = 0;
};

int ReadGifBytes(GifFileType* gif, GifByteType* out, int length) {
    auto* source = static_cast<GifSource*>(gif->UserData);
    if (length <= 0) return 0;
    try {
        const size_t got = source->bytes.ReadAt(source->position, out, static_cast<size_t>(length));
        source->position += got;
        return static_cast<int>(got);
    } catch (const std::exception&) {
        return 0;  // giflib sees a short read and fails
    }
}

struct CloseGif {
    void operator()(GifFileType* gif) const {
        int ignored = 0;
        DGifCloseFile(gif, &ignored);
    }
};
using GifFile = std::unique_ptr<GifFileType, CloseGif>;

// Why giflib gave up, in the words of the game's messages.
std::string GifFailure(int error) {
    switch (error) {
        case D_GIF_ERR_NOT_ENOUGH_MEM: return "there is not enough memory to decode it";
        case D_GIF_ERR_IMAGE_DEFECT:
        case D_GIF_ERR_DATA_TOO_BIG: return "its image data is damaged";
        case D_GIF_ERR_READ_FAILED: return "it is cut short";
        default: return std::string("the GIF decoder refused it (") + GifErrorString(error) + ")";
    }
}

// The rows in the order the image stores them: top to bottom, or in the four passes of an
// interlaced image.
std::vector<int> RowOrder(int height, bool interlaced) {
    std::vector<int> rows;
    rows.reserve(static_cast<size_t>(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y) rows.push_back(y);
        return rows;
    }
    static constexpr int Start[4] = {0, 4, 2, 1};
    static constexpr int Step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = Start[pass]; y < height; y += Step[pass]) rows.push_back(y);
    return rows;
}

// Whether the byte at `position` is there.
bool HasByte(PictureBytes& bytes, uint64_t position) {
    uint8_t byte = 0;
    return bytes.ReadAt(position, &byte, 1) == 1;
}

}  // namespace

std::optional<uint64_t> FindGifImage(PictureBytes& bytes, std::string& damage) {
    std::array<uint8_t, 13> head{};
    if (bytes.ReadAt(0, head.data(), head.size()) != head.size()) {
        damage = "its screen descriptor is cut short";
        return std::nullopt;
    }
    uint64_t position = head.size();
    if (head[10] & 0x80) {
        position += 3 * (2u << (head[10] & 7));
        if (!HasByte(bytes, position - 1)) {
            damage = "its colour table is cut short";
            return std::nullopt;
        }
    }
    for (;;) {
        uint8_t c = 0;
        if (bytes.ReadAt(position++, &c, 1) != 1 || c == ';') {
            damage = "it holds no image";
            return std::nullopt;
        }
        if (c == ',') return position;
        if (c != '!') {
            damage = "it holds a block the decoder does not know";
            return std::nullopt;
        }
        // An extension: its label, then data sub-blocks up to an empty one.
        ++position;
        for (uint8_t count = 1; count != 0; position += count) {
            if (bytes.ReadAt(position++, &count, 1) != 1 || (count != 0 && !HasByte(bytes, position + count - 1))) {
                damage = "it ends inside an extension";
                return std::nullopt;
            }
        }
    }
}

Surface DecodeGif(PictureBytes& bytes, std::string& failure) {
    const std::optional<uint64_t> found = FindGifImage(bytes, failure);
    if (!found) return {};
    // The LZW code size, just after the descriptor and its local colour table: giflib
    // takes 0 too, which no encoder writes; it is refused.
    std::array<uint8_t, 9> image{};
    if (bytes.ReadAt(*found, image.data(), image.size()) != image.size()) {
        failure = "its image descriptor is cut short";
        return {};
    }
    const uint64_t codeSizeAt = *found + image.size() + ((image[8] & 0x80) ? 3 * (2u << (image[8] & 7)) : 0);
    uint8_t minimumBits = 0;
    if (bytes.ReadAt(codeSizeAt, &minimumBits, 1) != 1 || minimumBits < 1 || minimumBits > 8) {
        failure = "its image data has no valid start";
        return {};
    }

    GifSource source{bytes};
    int error = 0;
    const GifFile gif(DGifOpen(&source, ReadGifBytes, &error));
    if (!gif) {
        failure = GifFailure(error);
        return {};
    }
    // Up to the first image, extensions skipped: the walk above found it, so any other
    // record here is damage giflib saw and the walk did not.
    for (GifRecordType record = UNDEFINED_RECORD_TYPE; record != IMAGE_DESC_RECORD_TYPE;) {
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR || record == TERMINATE_RECORD_TYPE) {
            failure = record == TERMINATE_RECORD_TYPE ? "it holds no image" : GifFailure(gif->Error);
            return {};
        }
        if (record != EXTENSION_RECORD_TYPE) continue;
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) {
            failure = GifFailure(gif->Error);
            return {};
        }
        while (block != nullptr)
            if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) {
                failure = GifFailure(gif->Error);
                return {};
            }
    }
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) {
        failure = GifFailure(gif->Error);
        return {};
    }

    const int width = gif->Image.Width, height = gif->Image.Height;
    if (width <= 0 || height <= 0 || width > MaxPictureSide || height > MaxPictureSide) {
        failure = "its image descriptor is damaged";
        return {};
    }
    // Colour indexes, 0 where the data ends before the picture does.
    std::vector<GifPixelType> indexes(static_cast<size_t>(width) * height, 0);
    for (const int y : RowOrder(height, gif->Image.Interlace)) {
        if (DGifGetLine(gif.get(), &indexes[static_cast<size_t>(y) * width], width) == GIF_OK) continue;
        // The end code before the last pixel, or the file ending, leaves the rest in
        // colour 0; a code the LZW table cannot hold is damage.
        if (gif->Error == D_GIF_ERR_EOF_TOO_SOON || gif->Error == D_GIF_ERR_READ_FAILED) break;
        failure = GifFailure(gif->Error);
        return {};
    }

    std::array<Rgb, 256> colours{};
    const ColorMapObject* table = gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap;
    if (table)
        for (int i = 0; i < table->ColorCount && i < 256; ++i)
            colours[i] =
                (static_cast<Rgb>(table->Colors[i].Red) << 16) | (table->Colors[i].Green << 8) | table->Colors[i].Blue;
    Surface out(width, height);
    uint32_t* dst = out.MutablePixels();
    for (size_t i = 0; i < indexes.size(); ++i) dst[i] = colours[indexes[i]];
    return out;
}
