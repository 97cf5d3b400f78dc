// The size a picture file declares, read from its header before anything is decoded, so
// a file that would need more memory than any picture the game shows is refused first.
// Only formats whose header this reader understands may be decoded at all.
#pragma once

#include <cstdint>
#include <string>

#include "pictures/PictureBytes.h"

enum class PictureFormat { Unknown, Png, Bmp, Gif, Jpeg, Ico, Cur };

const char* FormatName(PictureFormat format);

// What a header declares: the format, and the width and height of the picture that the
// format's decoder would make from this file.
struct PictureHeader {
    PictureFormat format = PictureFormat::Unknown;
    int64_t width = 0;
    int64_t height = 0;
    std::string damage;  // why the header could not be read whole; empty when it was
};

PictureHeader ReadPictureHeader(PictureBytes& bytes);

// Why a picture with this header must not be decoded, or the empty text when it may be.
std::string PictureRefusal(const PictureHeader& header);
