// The outline table: one region data block per pose, in exactly the layout
// that ExtCreateRegion takes (a 32-byte header followed by the rectangles).
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "sprites/poses.h"

namespace sprites {

constexpr int kOutlineRoom = 54;  // rectangle places per record

struct RgnOutline {
  plat::RGNDATAHEADER rdh;
  plat::RECT rects[kOutlineRoom];
};
static_assert(sizeof(RgnOutline) == 896, "one record is 896 bytes");

// One record per pose, and one more, 13, that is never filled.
constexpr int kOutlineRecords = kPoseCount + 1;

// All zero until RGN_LoadData fills records 0 to 12.
extern RgnOutline RgnOutlines[kOutlineRecords];

// Writes records 0 to 12 with their constant contents; record 13 and the
// unused rectangle places are left untouched.
void RGN_LoadData();

}  // namespace sprites
