// Room pictures/: picture files made into Surfaces: the header bound read before anything is
// decoded, the decoders, and their failures kept inside. It uses platform/ (Surface) and
// files/.
//
// Picture files decoded into Surfaces.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

#include "platform/Surface.h"

// Both loaders read a picture's header before decoding it, and refuse a format they cannot
// read the size of and a picture wider or taller than 4096 pixels or larger than 64 MiB
// once decoded (see PictureHeader.h).

// A PNG file, or an empty picture when anything fails (missing, unreadable, not a PNG,
// too large). Never throws.
Surface LoadPng(const std::string& path);
// A PNG held in memory; an empty picture when it cannot be decoded.
Surface LoadPngFromMemory(const void* data, size_t size);

// Raised by LoadPicture on a file that is missing or not a readable picture.
struct PictureError : std::runtime_error {
    PictureError(int number, const std::string& description) : std::runtime_error(description), number(number) {}
    int number;
};

// The general picture loader: BMP, GIF, JPEG, ICO, CUR (and PNG). Throws PictureError on
// failure, its text naming the file and saying why.
Surface LoadPicture(const std::string& path);
// The general loader over bytes in memory.
Surface LoadPictureFromMemory(const void* data, size_t size);

// Saves a surface as a PNG file (for tests, tools and screenshots). Returns false on failure.
bool SavePng(const Surface& surface, const std::string& path);
