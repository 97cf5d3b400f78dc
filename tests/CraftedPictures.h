// Picture files built byte by byte: small valid ones, and headers that declare any size
// (30000 x 30000 in a few dozen bytes) for the tests and the picture-bound benchmark.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace crafted {

inline void Le16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
inline void Le32(std::string& out, uint32_t v) {
    Le16(out, v & 0xFFFF);
    Le16(out, v >> 16);
}
inline void Be16(std::string& out, uint32_t v) {
    out += static_cast<char>((v >> 8) & 0xFF);
    out += static_cast<char>(v & 0xFF);
}
inline void Be32(std::string& out, uint32_t v) {
    Be16(out, v >> 16);
    Be16(out, v & 0xFFFF);
}

inline uint32_t Crc32(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

inline void PngChunk(std::string& out, const std::string& type, const std::string& data) {
    Be32(out, static_cast<uint32_t>(data.size()));
    out += type + data;
    Be32(out, Crc32(type + data));
}

// A PNG whose IHDR declares width x height (8-bit RGB) followed by a few bytes of image
// data: a decoder that trusts the header sets up the whole picture before it finds the
// data short.
inline std::string PngHeader(uint32_t width, uint32_t height) {
    std::string png = "\x89PNG\r\n\x1A\n";
    std::string ihdr;
    Be32(ihdr, width);
    Be32(ihdr, height);
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);
    PngChunk(png, "IHDR", ihdr);
    PngChunk(png, "IDAT", std::string("\x78\x9C\x63\x00\x00\x00\x01\x00\x01", 9));
    PngChunk(png, "IEND", "");
    return png;
}

// A 24-bit BMP of width x height whose pixel rows are `pixels` (BGR, bottom row first,
// rows padded to four bytes); with no pixels the file is a bare header.
inline std::string Bmp(int32_t width, int32_t height, const std::string& pixels = "") {
    std::string bmp = "BM";
    Le32(bmp, static_cast<uint32_t>(54 + pixels.size()));
    Le32(bmp, 0);
    Le32(bmp, 54);
    Le32(bmp, 40);
    Le32(bmp, static_cast<uint32_t>(width));
    Le32(bmp, static_cast<uint32_t>(height));
    Le16(bmp, 1);
    Le16(bmp, 24);
    for (int i = 0; i < 6; ++i) Le32(bmp, 0);
    return bmp + pixels;
}

// A GIF of width x height whose first `pixelsWritten` pixels are colour `index` of a
// two-colour table (0 red, 1 blue). The image data is written with a clear code before
// every other pixel, so no code grows past three bits.
inline std::string Gif(uint32_t width, uint32_t height, uint32_t pixelsWritten, int index = 0) {
    std::string gif = "GIF89a";
    Le16(gif, width);
    Le16(gif, height);
    gif += std::string("\x80\x00\x00", 3);              // two-colour global table
    gif += std::string("\xFF\x00\x00\x00\x00\xFF", 6);  // red, blue
    gif += ',';
    Le16(gif, 0);
    Le16(gif, 0);
    Le16(gif, width);
    Le16(gif, height);
    gif += '\0';
    gif += '\x02';  // code size 2: clear 4, end 5
    std::vector<int> codes;
    for (uint32_t i = 0; i < pixelsWritten; ++i) {
        if (i % 2 == 0) codes.push_back(4);
        codes.push_back(index);
    }
    codes.push_back(5);
    std::string data;
    uint32_t bits = 0, count = 0;
    for (int code : codes) {
        bits |= static_cast<uint32_t>(code) << count;
        count += 3;
        while (count >= 8) {
            data += static_cast<char>(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    }
    if (count > 0) data += static_cast<char>(bits & 0xFF);
    for (size_t at = 0; at < data.size(); at += 255) {
        const std::string block = data.substr(at, 255);
        gif += static_cast<char>(block.size());
        gif += block;
    }
    gif += '\0';
    gif += ';';
    return gif;
}

// A GIF whose 10 x 10 screen holds a first image declared width x height: the image's
// own size, not the screen's, is what a decoder allocates.
inline std::string GifFrame(uint32_t width, uint32_t height) {
    std::string gif = Gif(10, 10, 4);
    gif[24] = static_cast<char>(width & 0xFF);
    gif[25] = static_cast<char>((width >> 8) & 0xFF);
    gif[26] = static_cast<char>(height & 0xFF);
    gif[27] = static_cast<char>((height >> 8) & 0xFF);
    return gif;
}

// A small GIF as a hostile user makes one: a valid header, screen, colour table and
// image descriptor (up to 64 x 64, sometimes interlaced, sometimes with its own table),
// then a random LZW code size (0 to 12) and random compressed data in random sub-blocks.
inline std::string RandomGif(std::mt19937& random) {
    auto pick = [&random](uint32_t low, uint32_t high) {
        return std::uniform_int_distribution<uint32_t>(low, high)(random);
    };
    const uint32_t width = pick(1, 64), height = pick(1, 64);
    std::string gif = "GIF89a";
    Le16(gif, width);
    Le16(gif, height);
    const uint32_t tableBits = pick(0, 7);
    gif += static_cast<char>(0x80 | tableBits);
    gif += std::string("\0\0", 2);
    for (uint32_t i = 0; i < 3 * (2u << tableBits); ++i) gif += static_cast<char>(pick(0, 255));
    gif += ',';
    Le16(gif, 0);
    Le16(gif, 0);
    Le16(gif, width);
    Le16(gif, height);
    const bool localTable = pick(0, 3) == 0;
    const uint32_t localBits = pick(0, 7);
    gif += static_cast<char>((pick(0, 1) ? 0x40 : 0) | (localTable ? 0x80 | localBits : 0));
    if (localTable)
        for (uint32_t i = 0; i < 3 * (2u << localBits); ++i) gif += static_cast<char>(pick(0, 255));
    gif += static_cast<char>(pick(0, 12));
    for (uint32_t blocks = pick(1, 8); blocks > 0; --blocks) {
        const uint32_t size = pick(1, 255);
        gif += static_cast<char>(size);
        for (uint32_t i = 0; i < size; ++i) gif += static_cast<char>(pick(0, 255));
    }
    gif += '\0';
    gif += ';';
    return gif;
}

// A baseline JPEG header (SOI, SOF0 of width x height, three components, SOS) with no
// tables and no data.
inline std::string JpegHeader(uint32_t width, uint32_t height) {
    std::string jpeg = "\xFF\xD8";
    jpeg += "\xFF\xC0";
    Be16(jpeg, 17);
    jpeg += '\x08';
    Be16(jpeg, height);
    Be16(jpeg, width);
    jpeg += std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
    jpeg += "\xFF\xDA";
    Be16(jpeg, 12);
    jpeg += std::string("\x03\x01\x00\x02\x11\x03\x11\x00\x3F\x00", 10);
    jpeg += "\xFF\xD9";
    return jpeg;
}

// A progressive JPEG header (SOI, SOF2 of width x height, three components) followed by
// `scans` scans of the first component, each a scan header and one byte of data.
inline std::string ProgressiveJpeg(uint32_t width, uint32_t height, int scans) {
    std::string jpeg = "\xFF\xD8\xFF\xC2";
    Be16(jpeg, 17);
    jpeg += '\x08';
    Be16(jpeg, height);
    Be16(jpeg, width);
    jpeg += std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
    for (int i = 0; i < scans; ++i) {
        jpeg += "\xFF\xDA";
        Be16(jpeg, 8);
        jpeg += std::string("\x01\x01\x00\x01\x3F\x00", 6);
        jpeg += '\x00';
    }
    return jpeg + "\xFF\xD9";
}

// An ICO (type 1) or CUR (type 2) with one 32-bit entry of width x height; `pixels` are
// the BGRA rows, bottom first, followed by the mask rows.
inline std::string Icon(uint16_t type, int32_t width, int32_t height, const std::string& pixels = "") {
    std::string ico;
    Le16(ico, 0);
    Le16(ico, type);
    Le16(ico, 1);
    ico += static_cast<char>(width & 0xFF);
    ico += static_cast<char>(height & 0xFF);
    ico += '\0';
    ico += '\0';
    Le16(ico, 1);
    Le16(ico, 32);
    Le32(ico, static_cast<uint32_t>(40 + pixels.size()));
    Le32(ico, 22);
    Le32(ico, 40);
    Le32(ico, static_cast<uint32_t>(width));
    Le32(ico, static_cast<uint32_t>(height) * 2);
    Le16(ico, 1);
    Le16(ico, 32);
    for (int i = 0; i < 6; ++i) Le32(ico, 0);
    return ico + pixels;
}

// Small valid pictures of `width` x `height`, every pixel the same colour.
inline std::string SolidBmp(int32_t width, int32_t height, uint32_t rgb) {
    std::string row;
    for (int x = 0; x < width; ++x) {
        row += static_cast<char>(rgb & 0xFF);
        row += static_cast<char>((rgb >> 8) & 0xFF);
        row += static_cast<char>((rgb >> 16) & 0xFF);
    }
    row.resize((row.size() + 3) / 4 * 4, '\0');
    std::string pixels;
    for (int y = 0; y < height; ++y) pixels += row;
    return Bmp(width, height, pixels);
}

inline std::string SolidIcon(uint16_t type, int32_t width, int32_t height, uint32_t rgb) {
    std::string pixels;
    for (int i = 0; i < width * height; ++i) Le32(pixels, 0xFF000000u | rgb);
    const size_t maskRow = ((width + 7) / 8 + 3) / 4 * 4;
    pixels += std::string(maskRow * height, '\0');
    return Icon(type, width, height, pixels);
}

}  // namespace crafted
