// The pose catalogue and the picture store.
#pragma once

#include <array>

#include "assets/assets.h"
#include "platform/platform.h"

namespace sprites {

inline constexpr int kPoseCount = assets::kPoseCount;
// A pose's window is its picture at this many twips per picture pixel,
// whatever the display's own pixel size.
inline constexpr int kTwipsPerPicturePixel = 15;

enum Pose : int {
  kRing = 0,
  kBoyReady = 1,
  kBoyPushing = 2,
  kBoyFaceDown = 3,
  kBoyOnBack = 4,
  kBoyRiding = 5,
  kBoyFront = 6,
  kGauge = 7,
  kBearReady = 8,
  kBearPushing = 9,
  kBearFaceDown = 10,
  kBearOnBack = 11,
  kFaceOff = 12,
};

struct PoseInfo {
  int widthPx, heightPx;  // the picture
  int bitsPerPixel;       // of its file
  int rectangles;         // of its outline record
};

// Window size in twips is the picture's size times kTwipsPerPicturePixel.
constexpr std::array<PoseInfo, kPoseCount> kPoses = {{
    {76, 13, 8, 8},    // 0 ring
    {32, 34, 24, 23},  // 1 boy ready
    {32, 34, 24, 22},  // 2 boy pushing
    {32, 34, 24, 14},  // 3 boy face-down
    {34, 32, 24, 16},  // 4 boy on his back
    {32, 49, 24, 43},  // 5 boy riding the bear
    {32, 34, 24, 20},  // 6 boy front
    {26, 6, 8, 5},     // 7 gauge frame
    {32, 34, 24, 27},  // 8 bear ready
    {32, 34, 24, 28},  // 9 bear pushing
    {32, 34, 24, 16},  // 10 bear face-down
    {32, 34, 24, 19},  // 11 bear on its back
    {46, 34, 24, 53},  // 12 face-off
}};

// frm_RGN_Picture: the thirteen pose pictures, made on first use from the
// bitmaps built into the program and kept for the whole run.
class frm_RGN_Picture {
 public:
  // The picture of pose k (0 to 12); null for any other k.
  plat::PicturePtr pPicture(plat::Platform& p, int pose);

 private:
  std::array<plat::PicturePtr, kPoseCount> pictures_{};
};

}  // namespace sprites
