#include "play/ChipSheets.h"

#include <stdexcept>

#include "EmbeddedAssets.h"
#include "pictures/Pictures.h"

namespace {

Surface Decode(const uint8_t* data, size_t size) {
    Surface sheet = LoadPngFromMemory(data, size);
    if (sheet.Width() != ChipCell * ChipCells || sheet.Height() != ChipCell)
        throw std::runtime_error("the built-in chip sheets are damaged");
    return sheet;
}

}  // namespace

Surface BuiltInChipSheet() {
    return Decode(Asset_chips, sizeof Asset_chips);
}
Surface BuiltInMaskSheet() {
    return Decode(Asset_chipmask, sizeof Asset_chipmask);
}
