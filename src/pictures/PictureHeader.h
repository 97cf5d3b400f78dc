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
    int64_t scans = 0;   // JPEG: the scans the file holds, counted up to one past the most allowed
    std::string damage;  // why the header could not be read whole; empty when it was
};

// The JPEG decoder goes over the whole picture once for every scan, so a progressive JPEG
// cut into thousands of small scans takes minutes. A picture may hold as many scans as
// make 16 passes over the largest picture's pixels (an encoder's progressive picture has
// about ten scans), and never more than 1000 (each scan costs a little, however small the
// picture).
constexpr int64_t MaxJpegScanPixels = 16 * MaxPictureSide * MaxPictureSide;
constexpr int64_t MaxJpegScansAtAll = 1000;
// The most scans the game decodes in a JPEG picture of this size.
int64_t MaxJpegScans(int64_t width, int64_t height);

PictureHeader ReadPictureHeader(PictureBytes& bytes);

// Why a picture with this header must not be decoded, or the empty text when it may be.
std::string PictureRefusal(const PictureHeader& header);
