/*
 * Reads the width and height that a picture declares, without decoding it. Sniff picks the format
 * from the first bytes, ReadPictureHeader passes the bytes to that format's reader, and
 * PictureRefusal turns the header into a reason to refuse it, or into empty text. Each reader
 * returns either Sized or Damaged. A damaged header still carries its format, so the refusal can
 * name it. The GIF size comes through FindGifImage, the same walk that DecodeGif makes.
 */
#include "pictures/PictureHeader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <utility>

#include "pictures/GifPicture.h"

namespace {

// Reads forward through the bytes; every read reports whether the bytes were there.
class Cursor {
public:
    Cursor(PictureBytes& bytes, uint64_t position) : bytes_(bytes), position_(position) {}

    // The position moves on by `n` even after a short read. The cursor then lies past the end of
    // the data, so every later read fails as well.
    bool Read(uint8_t* out, size_t n) {
        const bool whole = bytes_.ReadAt(position_, out, n) == n;
        position_ += n;
        return whole;
    }
    bool Byte(uint8_t& out) { return Read(&out, 1); }
    // Steps over `n` bytes that must all be there.
    bool Skip(uint64_t n) {
        if (n == 0) return true;
        uint8_t last = 0;
        // Only the last byte is read. Both byte sources hold one unbroken run of bytes from offset
        // 0, so if that byte is there, so is every byte before it. An `n` of 0 returns early
        // because `position_ + n - 1` would wrap.
        const bool there = bytes_.ReadAt(position_ + n - 1, &last, 1) == 1;
        position_ += n;
        return there;
    }
    uint64_t Position() const { return position_; }

private:
    PictureBytes& bytes_;
    uint64_t position_;
};

uint32_t Le16(const uint8_t* p) {
    return p[0] | (p[1] << 8);
}
uint32_t Le32(const uint8_t* p) {
    return Le16(p) | (Le16(p + 2) << 16);
}
uint32_t Be16(const uint8_t* p) {
    return (p[0] << 8) | p[1];
}
uint32_t Be32(const uint8_t* p) {
    return (Be16(p) << 16) | Be16(p + 2);
}
int64_t SignedLe32(const uint8_t* p) {
    return static_cast<int32_t>(Le32(p));
}

PictureHeader Damaged(PictureFormat format, std::string why) {
    PictureHeader header;
    header.format = format;
    header.damage = std::move(why);
    return header;
}

PictureHeader Sized(PictureFormat format, int64_t width, int64_t height) {
    PictureHeader header;
    header.format = format;
    header.width = width;
    header.height = height;
    return header;
}

// PNG: the first chunk must be IHDR, which holds the size.
PictureHeader ReadPng(PictureBytes& bytes) {
    static constexpr uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::array<uint8_t, 24> head{};
    // The 24 bytes are the 8-byte signature, the first chunk's length and type, then the IHDR
    // width and height, big-endian at offsets 16 and 20.
    if (bytes.ReadAt(0, head.data(), head.size()) != head.size() || std::memcmp(head.data(), Signature, 8) != 0 ||
        std::memcmp(head.data() + 12, "IHDR", 4) != 0)
        return Damaged(PictureFormat::Png, "no picture header (IHDR) at its start");
    return Sized(PictureFormat::Png, Be32(head.data() + 16), Be32(head.data() + 20));
}

// BMP: the old 12-byte core header holds 16-bit sizes, every other header 32-bit signed
// ones; a negative height means the rows are stored top down.
PictureHeader ReadBmp(PictureBytes& bytes) {
    std::array<uint8_t, 26> head{};
    const size_t got = bytes.ReadAt(0, head.data(), head.size());
    // Offset 14, just past the 14-byte file header, holds the size of the bitmap header.
    if (got < 18) return Damaged(PictureFormat::Bmp, "its bitmap header is cut short");
    // A 12-byte core header keeps a 16-bit width and height at offsets 18 and 20, so 22 bytes are
    // enough.
    if (Le32(head.data() + 14) == 12) {
        if (got < 22) return Damaged(PictureFormat::Bmp, "its bitmap header is cut short");
        return Sized(PictureFormat::Bmp, Le16(head.data() + 18), Le16(head.data() + 20));
    }
    if (got < 26) return Damaged(PictureFormat::Bmp, "its bitmap header is cut short");
    const int64_t height = SignedLe32(head.data() + 22);
    // Only the height is made positive; a height field of -100 gives 100. A negative width stays
    // negative, and PictureRefusal then refuses it as a non-positive size.
    return Sized(PictureFormat::Bmp, SignedLe32(head.data() + 18), height < 0 ? -height : height);
}

// GIF: the size of the first image, the one GIF pictures are decoded from (GifPicture.h).
PictureHeader ReadGif(PictureBytes& bytes) {
    const PictureFormat gif = PictureFormat::Gif;
    std::string damage;
    const std::optional<uint64_t> found = FindGifImage(bytes, damage);
    if (!found) return Damaged(gif, damage);
    // The descriptor starts just past the ','. Its left and top come first, then the width at
    // offset 4 and the height at offset 6.
    std::array<uint8_t, 9> image{};
    if (bytes.ReadAt(*found, image.data(), image.size()) != image.size())
        return Damaged(gif, "its image descriptor is cut short");
    return Sized(gif, Le16(image.data() + 4), Le16(image.data() + 6));
}

// JPEG: the markers are walked as the decoder walks them up to the first frame header
// (SOFn), which holds the size. Bytes between markers are passed over, as the decoder
// does; a marker it does not know ends the walk.
PictureHeader ReadJpeg(PictureBytes& bytes) {
    const PictureFormat jpeg = PictureFormat::Jpeg;
    Cursor in(bytes, 2);
    for (;;) {
        uint8_t c = 0;
        // Bytes up to the next FF are passed over. The fill FFs after it are then skipped, so `c`
        // ends up as the marker code.
        do {
            if (!in.Byte(c)) return Damaged(jpeg, "it ends before its frame header");
        } while (c != 0xFF);
        do {
            if (!in.Byte(c)) return Damaged(jpeg, "it ends before its frame header");
        } while (c == 0xFF);
        if (c == 0x00) continue;                              // a stuffed zero, not a marker
        if ((c >= 0xD0 && c <= 0xD7) || c == 0x01) continue;  // markers without a length
        if (c == 0xD8 || c == 0xD9 || c == 0xDA) return Damaged(jpeg, "it has no frame header before its data");
        // C4, C8 and CC lie in the C0 to CF range but are not frame headers. C8 is also left out
        // of `known`, so it ends the walk.
        const bool frame = c >= 0xC0 && c <= 0xCF && c != 0xC4 && c != 0xC8 && c != 0xCC;
        const bool known = frame || c == 0xC4 || c == 0xCC || (c >= 0xDB && c <= 0xFE);
        if (!known) return Damaged(jpeg, "it holds a marker the decoder does not know");
        std::array<uint8_t, 2> length{};
        if (!in.Read(length.data(), length.size())) return Damaged(jpeg, "it ends inside a marker");
        // The length counts its own two bytes, so a length of 16 is followed by 14 bytes. A length
        // below 2 cannot even cover itself.
        const uint32_t size = Be16(length.data());
        if (size < 2) return Damaged(jpeg, "a marker has an impossible length");
        if (frame) {
            // After the length, a frame header holds the precision byte, then the height and then
            // the width. That is why the height is read at offset 1 and the width at offset 3.
            std::array<uint8_t, 5> sof{};
            if (!in.Read(sof.data(), sof.size())) return Damaged(jpeg, "its frame header is cut short");
            return Sized(jpeg, Be16(sof.data() + 3), Be16(sof.data() + 1));
        }
        if (!in.Skip(size - 2)) return Damaged(jpeg, "it ends inside a marker");
    }
}

// ICO and CUR: the decoder takes the first directory entry with the most colours and
// reads the size from that entry's bitmap header (the height there covers the picture
// and its mask, so the picture is half as tall).
PictureHeader ReadIcon(PictureBytes& bytes, PictureFormat format) {
    std::array<uint8_t, 6> head{};
    bytes.ReadAt(0, head.data(), head.size());
    // Sniff has already checked that these six bytes are there and that the count is not zero.
    const uint32_t count = Le16(head.data() + 4);
    Cursor in(bytes, 6);
    int most = 0;
    uint32_t offset = 0;
    // Each entry is 16 bytes: the colour count is at offset 2, where 0 stands for 256, and the
    // bitmap offset is at 12. Only a strictly greater count replaces the current choice. Counts
    // 16, 0 and 256 therefore pick the second entry.
    for (uint32_t i = 0; i < count; ++i) {
        std::array<uint8_t, 16> entry{};
        if (!in.Read(entry.data(), entry.size())) return Damaged(format, "its directory is cut short");
        const int colours = entry[2] == 0 ? 256 : entry[2];
        if (colours > most) {
            most = colours;
            offset = Le32(entry.data() + 12);
        }
    }
    if (offset > INT32_MAX) return Damaged(format, "its directory points outside the file");
    std::array<uint8_t, 12> bitmap{};
    if (bytes.ReadAt(offset, bitmap.data(), bitmap.size()) != bitmap.size())
        return Damaged(format, "its bitmap header is cut short");
    if (Le32(bitmap.data()) != 40) return Damaged(format, "its bitmap header is of a kind the decoder does not read");
    const int64_t height = SignedLe32(bitmap.data() + 8);
    // A stored height of 64 covers both the picture and its mask, so the picture is 32 pixels
    // tall.
    return Sized(format, SignedLe32(bitmap.data() + 4), height < 0 ? height : height >> 1);
}

PictureFormat Sniff(PictureBytes& bytes) {
    std::array<uint8_t, 8> head{};
    const size_t got = bytes.ReadAt(0, head.data(), head.size());
    const auto starts = [&](const char* magic, size_t n) {
        return got >= n && std::memcmp(head.data(), magic, n) == 0;
    };
    // The icon test runs first: reserved 0, type 1 or 2, and a non-zero count. Each signature
    // after it needs at least its own length of bytes.
    if (got >= 6 && Le16(head.data()) == 0 && Le16(head.data() + 4) != 0) {
        if (Le16(head.data() + 2) == 1) return PictureFormat::Ico;
        if (Le16(head.data() + 2) == 2) return PictureFormat::Cur;
    }
    if (starts("BM", 2)) return PictureFormat::Bmp;
    if (starts("GIF87a", 6) || starts("GIF89a", 6)) return PictureFormat::Gif;
    if (starts("\xFF\xD8", 2)) return PictureFormat::Jpeg;
    if (starts("\x89PNG", 4)) return PictureFormat::Png;
    return PictureFormat::Unknown;
}

}  // namespace

const char* FormatName(PictureFormat format) {
    switch (format) {
        case PictureFormat::Png: return "PNG";
        case PictureFormat::Bmp: return "BMP";
        case PictureFormat::Gif: return "GIF";
        case PictureFormat::Jpeg: return "JPEG";
        case PictureFormat::Ico: return "ICO";
        case PictureFormat::Cur: return "CUR";
        case PictureFormat::Unknown: break;
    }
    return "unknown";
}

PictureHeader ReadPictureHeader(PictureBytes& bytes) {
    const PictureFormat format = Sniff(bytes);
    switch (format) {
        case PictureFormat::Png: return ReadPng(bytes);
        case PictureFormat::Bmp: return ReadBmp(bytes);
        case PictureFormat::Gif: return ReadGif(bytes);
        case PictureFormat::Jpeg: return ReadJpeg(bytes);
        case PictureFormat::Ico:
        case PictureFormat::Cur: return ReadIcon(bytes, format);
        case PictureFormat::Unknown: break;
    }
    return {};
}

// The first reason found is the one given: an unknown format, then damage, then a size of zero or
// less, then the bounds.
std::string PictureRefusal(const PictureHeader& header) {
    if (header.format == PictureFormat::Unknown)
        return "not a picture format the game reads (PNG, BMP, GIF, JPEG, ICO or CUR)";
    const std::string format = FormatName(header.format);
    if (!header.damage.empty()) return "a damaged " + format + " file: " + header.damage;
    const std::string size = std::to_string(header.width) + " x " + std::to_string(header.height) + " pixels";
    if (header.width <= 0 || header.height <= 0) return "the " + format + " header declares " + size;
    // The side test runs first, so the product is only formed for sides up to 4096. At 4096 x 4096
    // the product is exactly 64 MiB, which passes.
    if (header.width > MaxPictureSide || header.height > MaxPictureSide ||
        header.width * header.height * 4 > MaxPictureBytes)
        return "the " + format + " header declares " + size + "; the game takes at most " +
               std::to_string(MaxPictureSide) + " x " + std::to_string(MaxPictureSide) + " pixels and " +
               std::to_string(MaxPictureBytes >> 20) + " MiB";
    return "";
}
