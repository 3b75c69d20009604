// Dressing a sprite window in a pose: its size, its outline and its picture.
#pragma once

#include "platform/platform.h"
#include "sprites/poses.h"

namespace sprites {

constexpr int POSE_SIZE = 1;
constexpr int POSE_OUTLINE = 2;
constexpr int POSE_PICTURE = 4;

// The texts of the two fatal failures.
inline constexpr char kRegionDataFailed[] = "It failed in reading of region data.";
inline constexpr char kShapeFailed[] = "It failed in plastic surgery of a window.";

struct PoseContext {
  plat::Platform& p;
  frm_RGN_Picture& store;
  const char* appTitle;  // caption of the failure message boxes
};

// Applies the steps that flags selects, in the order size, outline,
// picture. Never moves the window. A region that cannot be made or applied
// is reported in a message box and the program ends.
void RGN_SetPose(const PoseContext& c, int pose, plat::Form& window, int flags);

void RGN_SetSize(int pose, plat::Form& window);
void RGN_SetShape(const PoseContext& c, int pose, plat::Form& window);
void RGN_SetPicture(const PoseContext& c, int pose, plat::Form& window);

}  // namespace sprites
