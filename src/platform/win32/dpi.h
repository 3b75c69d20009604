// What the Win32 platform presents to the game on a dense screen: the whole
// factor of platform/display_scale.h, from the primary monitor's effective
// DPI (Per-Monitor v2).
#pragma once

#include "platform/display_scale.h"

namespace plat::win32 {

using plat::kBaseDpi;
using plat::kTwipsPerLogicalPixel;
using plat::ScaleForDpi;
using plat::ToLogical;

}  // namespace plat::win32
