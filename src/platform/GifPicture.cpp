/*
 * Decodes the first image of a GIF. FindGifImage walks past the header, colour table and
 * extensions to the first image descriptor. DecodeGif repeats that walk, then reads the colour
 * tables and the descriptor. It feeds CodeReader's LZW codes through DecodeLzw, which stores
 * colour indexes at the positions RowOrder gives out. The indexes become 0xRRGGBB only at the end,
 * through the local table if the image has one and the global table otherwise.
 */
#include "platform/GifPicture.h"

#include <array>
#include <cstdint>
#include <vector>

namespace {

constexpr int MaxCodeBits = 12;
constexpr int TableSize = 1 << MaxCodeBits;

// Reads the image data's sub-blocks as one stream of bits, least significant first.
class CodeReader {
public:
    CodeReader(PictureBytes& bytes, uint64_t position) : bytes_(bytes), position_(position) {}

    // The next code of `bits` bits, or -1 when the data has ended.
    int Next(int bits) {
        // At most 7 bits are left after each code, so `buffer_` never holds more than 19. A code
        // may cross a sub-block boundary; NextBlock then reads the next size byte.
        while (count_ < bits) {
            if (left_ == 0 && !NextBlock()) return -1;
            uint8_t byte = 0;
            if (bytes_.ReadAt(position_, &byte, 1) != 1) return -1;
            ++position_;
            --left_;
            buffer_ |= static_cast<uint32_t>(byte) << count_;
            count_ += 8;
        }
        const int code = static_cast<int>(buffer_ & ((1u << bits) - 1));
        buffer_ >>= bits;
        count_ -= bits;
        return code;
    }

private:
    bool NextBlock() {
        // An empty sub-block or the end of the file ends the data for good.
        if (ended_) return false;
        uint8_t size = 0;
        if (bytes_.ReadAt(position_, &size, 1) != 1 || size == 0) {
            ended_ = true;
            return false;
        }
        ++position_;
        left_ = size;
        return true;
    }

    PictureBytes& bytes_;
    uint64_t position_;
    uint32_t buffer_ = 0;
    int count_ = 0;
    int left_ = 0;
    bool ended_ = false;
};

// Hands out pixel positions in the order the image stores its rows: top to bottom, or
// in the four passes of an interlaced image.
class RowOrder {
public:
    RowOrder(int width, int height, bool interlaced) : width_(width), height_(height), interlaced_(interlaced) {}

    // The index of the next pixel, or -1 once every pixel has been given.
    int64_t Next() {
        if (y_ >= height_) return -1;
        const int64_t index = static_cast<int64_t>(y_) * width_ + x_;
        if (++x_ == width_) {
            x_ = 0;
            NextRow();
        }
        return index;
    }

private:
    void NextRow() {
        if (!interlaced_) {
            ++y_;
            return;
        }
        // The passes take rows 0, 8, …; then 4, 12, …; then 2, 6, …; then 1, 3, …. For height 5
        // that gives rows 0, 4, 2, 1, 3, after which Next returns -1.
        static constexpr int Start[4] = {0, 4, 2, 1};
        static constexpr int Step[4] = {8, 8, 4, 2};
        y_ += Step[pass_];
        while (y_ >= height_ && pass_ < 3) y_ = Start[++pass_];
    }

    int width_, height_;
    bool interlaced_;
    int x_ = 0, y_ = 0, pass_ = 0;
};

bool ReadColourTable(PictureBytes& bytes, uint64_t& position, int entries, std::array<Rgb, 256>& table) {
    // `entries` is at most 256 (2 << 7). Entries that are not read stay at the caller's zero,
    // which is black.
    std::vector<uint8_t> rgb(static_cast<size_t>(entries) * 3);
    if (bytes.ReadAt(position, rgb.data(), rgb.size()) != rgb.size()) return false;
    position += rgb.size();
    for (int i = 0; i < entries; ++i)
        table[i] = (static_cast<Rgb>(rgb[i * 3]) << 16) | (rgb[i * 3 + 1] << 8) | rgb[i * 3 + 2];
    return true;
}

// Whether the byte at `position` is there.
bool HasByte(PictureBytes& bytes, uint64_t position) {
    uint8_t byte = 0;
    return bytes.ReadAt(position, &byte, 1) == 1;
}

// Decodes the LZW data into `pixels` (colour indexes), refusing a code that names a
// table entry not made yet.
bool DecodeLzw(CodeReader& codes, int minimumBits, RowOrder order, std::vector<uint8_t>& pixels) {
    // With minimumBits 2, clear is 4, end is 5 and the first new entry is 6. Codes start at 3 bits
    // and widen to 4 when `next` reaches 8.
    const int clear = 1 << minimumBits;
    const int end = clear + 1;
    std::vector<uint16_t> prefix(TableSize);
    std::vector<uint8_t> suffix(TableSize);
    std::vector<uint8_t> stack;
    stack.reserve(TableSize);
    for (int i = 0; i < clear; ++i) suffix[i] = static_cast<uint8_t>(i);

    int bits = minimumBits + 1;
    int next = clear + 2;
    int previous = -1;
    uint8_t first = 0;
    for (;;) {
        const int code = codes.Next(bits);
        if (code < 0 || code == end) return true;
        if (code == clear) {
            bits = minimumBits + 1;
            next = clear + 2;
            previous = -1;
            continue;
        }
        if (previous < 0) {
            // After a clear, no previous string exists, so only a single-colour code is valid.
            if (code >= clear) return false;
            first = static_cast<uint8_t>(code);
            const int64_t at = order.Next();
            if (at < 0) return true;
            pixels[at] = first;
            previous = code;
            continue;
        }
        // A code equal to `next` is the previous string plus its own first byte. With 4096 entries
        // no entry is being made, so that code is refused.
        if (code > next || (code == next && next >= TableSize)) return false;
        // The string of `code` (for the entry about to be made: the previous string and
        // its own first byte), written out back to front.
        int walk = code;
        stack.clear();
        if (code == next) {
            stack.push_back(first);
            walk = previous;
        }
        while (walk >= clear) {
            stack.push_back(suffix[walk]);
            walk = prefix[walk];
        }
        stack.push_back(static_cast<uint8_t>(walk));
        first = static_cast<uint8_t>(walk);
        // Once the table is full, no entries are added and codes stay 12 bits wide until a clear.
        if (next < TableSize) {
            prefix[next] = static_cast<uint16_t>(previous);
            suffix[next] = first;
            ++next;
            if (next == (1 << bits) && bits < MaxCodeBits) ++bits;
        }
        previous = code;
        for (auto c = stack.rbegin(); c != stack.rend(); ++c) {
            const int64_t at = order.Next();
            if (at < 0) return true;
            pixels[at] = *c;
        }
    }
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
        // Flags 0xF7 mean 256 entries, which is 768 bytes, so the byte at 780 must be there.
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
        // `count` starts at 1 only to enter the loop. For the bytes 04 xx xx xx xx 00, the walk
        // steps 1 + 4 + 1 bytes.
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
    std::array<uint8_t, 13> head{};
    // FindGifImage has already read these 13 bytes.
    bytes.ReadAt(0, head.data(), head.size());
    std::array<Rgb, 256> global{}, local{};
    uint64_t tableAt = head.size();
    if ((head[10] & 0x80) && !ReadColourTable(bytes, tableAt, 2 << (head[10] & 7), global)) {
        failure = "its colour table is cut short";
        return {};
    }

    uint64_t position = *found;
    std::array<uint8_t, 9> image{};
    if (bytes.ReadAt(position, image.data(), image.size()) != image.size()) {
        failure = "its image descriptor is cut short";
        return {};
    }
    position += image.size();
    const int width = image[4] | (image[5] << 8);
    const int height = image[6] | (image[7] << 8);
    const std::array<Rgb, 256>* colours = &global;
    if (image[8] & 0x80) {
        if (!ReadColourTable(bytes, position, 2 << (image[8] & 7), local)) {
            failure = "its colour table is cut short";
            return {};
        }
        colours = &local;
    }
    uint8_t minimumBits = 0;
    // Keeping minimumBits within 1..8 keeps `clear` at 256 or below, so every single-colour code
    // fits in a byte.
    if (width == 0 || height == 0 || bytes.ReadAt(position++, &minimumBits, 1) != 1 || minimumBits < 1 ||
        minimumBits > 8) {
        failure = "its image data has no valid start";
        return {};
    }

    // The buffer is zero-filled, so pixels that the data never reaches take colour index 0.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height, 0);
    CodeReader codes(bytes, position);
    if (!DecodeLzw(codes, minimumBits, RowOrder(width, height, (image[8] & 0x40) != 0), pixels)) {
        failure = "its image data is damaged";
        return {};
    }
    Surface out(width, height);
    uint32_t* dst = out.MutablePixels();
    for (size_t i = 0; i < pixels.size(); ++i) dst[i] = (*colours)[pixels[i]];
    return out;
}
