#include "sprites/pose.h"

#include "sprites/outlines.h"

namespace sprites {
namespace {

bool ValidPose(int pose) { return pose >= 0 && pose < kPoseCount; }

// Reports the failure; the program ends when the box is closed.
void Fail(const PoseContext& c, const char* text) {
  c.p.MsgBox(text, c.appTitle);
  c.p.End(plat::kExitFailed);
}

}  // namespace

void RGN_SetPose(const PoseContext& c, int pose, plat::Form& window, int flags) {
  if (flags & POSE_SIZE) RGN_SetSize(pose, window);
  if (flags & POSE_OUTLINE) RGN_SetShape(c, pose, window);
  if (flags & POSE_PICTURE) RGN_SetPicture(c, pose, window);
}

void RGN_SetSize(int pose, plat::Form& window) {
  if (!ValidPose(pose)) return;
  window.SetHeight(kPoses[pose].heightPx * kTwipsPerPicturePixel);
  window.SetWidth(kPoses[pose].widthPx * kTwipsPerPicturePixel);
}

void RGN_SetShape(const PoseContext& c, int pose, plat::Form& window) {
  // Only records 0 to 12 hold outlines; anything else is the region data
  // that cannot be read.
  if (!ValidPose(pose)) {
    Fail(c, kRegionDataFailed);
    return;
  }
  const plat::XFORM identity{1, 0, 0, 1, 0, 0};
  const RgnOutline& record = RgnOutlines[pose];
  const std::uint32_t length = record.rdh.dwSize + record.rdh.nRgnSize;
  const plat::HRGN rgn = c.p.ExtCreateRegion(&identity, length, &record);
  if (rgn == 0) {
    Fail(c, kRegionDataFailed);
    return;
  }
  if (c.p.SetWindowRgn(window.hwnd(), rgn, true) == 0) {
    // The hand-over failed: the region is still ours.
    c.p.DeleteObject(rgn);
    Fail(c, kShapeFailed);
  }
}

void RGN_SetPicture(const PoseContext& c, int pose, plat::Form& window) {
  if (!ValidPose(pose)) return;
  window.SetPicture(c.store.pPicture(c.p, pose));
}

}  // namespace sprites
