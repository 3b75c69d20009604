// How every platform shows the game on a screen that is not 96 dpi. The
// game's pictures, outlines and formulas are in pixels of 15 twips; a
// platform keeps that meaning by scaling everything by a whole factor, so a
// picture pixel is always a square block of screen pixels and nothing is
// blurred or cut:
//
//   scale = max(1, floor(dpi / 96)): below 192 dpi (72, 120, 144, 175 %) 1;
//   192 dpi (200 %) 2; 288 dpi 3
//   logical pixel = scale × scale screen pixels; 15 twips per logical pixel
//
// Screen coordinates (work area, cursor) are divided by the scale, rounding
// toward negative infinity, and window positions multiplied by it.
#pragma once

#include "platform/numbers.h"

namespace plat {

constexpr int kBaseDpi = 96;

constexpr int ScaleForDpi(int dpi) { return dpi < 2 * kBaseDpi ? 1 : dpi / kBaseDpi; }

// Screen pixels to logical pixels.
constexpr int ToLogical(int px, int scale) { return px >= 0 ? px / scale : -((-px + scale - 1) / scale); }

}  // namespace plat
