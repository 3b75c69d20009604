// The pictures built into the program: the thirteen pose bitmaps and the
// program icon, as the bytes of their BMP files.
#pragma once

#include <cstdint>
#include <span>

#include "assets/pose_count.h"

namespace assets {

// The pose pictures built in, numbered from 0, one per picture in assets/;
// the icon comes after them.
inline constexpr int kPoseCount = kPoseFiles;

// pose 0 to kPoseCount − 1; an empty span for anything else.
std::span<const std::uint8_t> PoseBmp(int pose);
// 32 × 32, 16 colours: the boy from the front.
std::span<const std::uint8_t> IconBmp();

}  // namespace assets
