// The built-in chip and mask sheets: eleven 32 x 32 cells side by side (352 x 32).
// Cell 0 is the note, cells 1..5 the lane markers at rest, 6..10 pressed.
#pragma once

#include "platform/Surface.h"
#include "play/ChipGeometry.h"

Surface BuiltInChipSheet();
Surface BuiltInMaskSheet();
