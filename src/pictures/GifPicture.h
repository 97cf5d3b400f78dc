// GIF pictures: the first image of a GIF file, as 0xRRGGBB pixels, decoded by giflib.
//
// GIF pictures are not handed to SDL2_image: its decoder follows LZW codes beyond the
// next free table entry and can then run its string stack past its end on a crafted
// file, which crashes the game. giflib is read record by record up to the first image
// only (never DGifSlurp, which would decode every frame of a many-frame file), from the
// same bytes the header check read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "pictures/PictureBytes.h"
#include "platform/Surface.h"

// Where the first image's descriptor begins (just after its ','): past the screen
// descriptor, the global colour table and any extensions, every byte of which must be
// there. Nothing, with `damage` saying why, when the file does not lead to an image. The
// header check and the decoder both find the image through this, so the picture decoded
// is the one whose size was checked.
std::optional<uint64_t> FindGifImage(PictureBytes& bytes, std::string& damage);

// Decodes the first image. Its size must have been checked (ReadPictureHeader and
// PictureRefusal); an empty Surface with `failure` set when the file is not a readable
// GIF. Image data that ends early (the end code, or the file) leaves the rest of the
// picture in colour 0. Colour indexes beyond the colour table are black.
Surface DecodeGif(PictureBytes& bytes, std::string& failure);
