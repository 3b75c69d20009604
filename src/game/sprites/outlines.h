// The outline table: one region data block per pose, in exactly the layout
// that ExtCreateRegion takes (a 32-byte header followed by the rectangles).
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace sprites {

constexpr int kOutlineRoom = 54;  // rectangle places per record

struct RgnOutline {
  plat::RGNDATAHEADER rdh;
  plat::RECT rects[kOutlineRoom];
};
static_assert(sizeof(RgnOutline) == 896, "one record is 896 bytes");

constexpr int kOutlineRecords = 14;  // records 0 to 13; 13 is never filled

// All zero until RGN_LoadData fills records 0 to 12.
extern RgnOutline RgnOutlines[kOutlineRecords];

// Writes records 0 to 12 with their constant contents; record 13 and the
// unused rectangle places are left untouched.
void RGN_LoadData();

}  // namespace sprites
