// A picture brought to another size, each new pixel the average of the pixels it covers
// (so a large photograph shrinks without shimmering): the own songs' banners and
// backgrounds come in any size.
#pragma once

#include "platform/Surface.h"

// `width` x `height`, the picture scaled to cover it whole and its middle kept (cropped
// on the sides that overflow). An empty picture gives an empty one.
Surface ScaledToCover(const Surface& picture, int width, int height);
// The picture scaled to fit inside `width` x `height` whole, its proportions kept: the
// result is as large as fits (never larger than the box).
Surface ScaledToFit(const Surface& picture, int width, int height);
