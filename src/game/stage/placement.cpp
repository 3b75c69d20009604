/*
 * Turns the primary screen's edges and its work-area bottom into window positions. PlaceRing,
 * PlaceGauge, PlaceMessageBox and PlaceRidingBoy take the bottom B from their caller, offset it by
 * the window's height and a pixel distance, and leave the horizontal part to Centre. Both steps
 * read the window's current size, so a window must have its pose before it is placed.
 * PlaceCentredOnGround reads g.nGroundTop instead, which must be set first.
 */
#include "stage/placement.h"

#include "platform/numbers.h"

namespace stage {
namespace {

// A pose's window height, as RGN_SetSize makes it.
double PoseHeight(int pose) {
  return double(sprites::kPoses[std::size_t(pose)].heightPx * sprites::kTwipsPerPicturePixel);
}
double PoseWidth(int pose) {
  return double(sprites::kPoses[std::size_t(pose)].widthPx * sprites::kTwipsPerPicturePixel);
}

void Centre(Game& g, plat::Form& window, double top) { window.Move(CentredLeft(g, window.Width()), top); }

}  // namespace

std::int32_t GetWorkBottom(Game& g) {
  const plat::ScreenInfo s = g.p.Screen();
  return plat::RoundEven(double(s.workAreaPx.bottom) * s.twipsPerPixelY);
}

double ScreenWidth(Game& g) {
  const plat::ScreenInfo s = g.p.Screen();
  return double(s.screenPx.right - s.screenPx.left) * s.twipsPerPixelX;
}

double ScreenLeft(Game& g) {
  const plat::ScreenInfo s = g.p.Screen();
  return double(s.screenPx.left) * s.twipsPerPixelX;
}

// Halve rounds the spare width and drops an odd half: a screen of 28800 twips and a window of 3001
// leave 25799, so the offset is 12899.
double CentredLeft(Game& g, double width) { return ScreenLeft(g) + plat::Halve(ScreenWidth(g) - width); }

double StageMiddle(Game& g) { return ScreenLeft(g) + plat::Halve(ScreenWidth(g)); }

std::int32_t GroundTopFor(Game& g, std::int32_t B, double boyHeight) {
  return plat::RoundEven(B - boyHeight - kGroundAboveBottomPx * g.TPPY());
}

// The height comes from the pose table, so the result doesn't depend on the pose the boy's window
// wears now.
std::int32_t GroundTop(Game& g) { return GroundTopFor(g, GetWorkBottom(g), PoseHeight(sprites::kBoyFront)); }

void PlaceRing(Game& g, std::int32_t B) {
  plat::Form& ring = *g.FrmBase.form;
  Centre(g, ring, B - ring.Height() + kRingBelowBottomPx * g.TPPY());
}

void PlaceGauge(Game& g, std::int32_t B) {
  plat::Form& pow = *g.frmPow.form;
  Centre(g, pow, B - pow.Height() - kGaugeAboveBottomPx * g.TPPY());
}

void PlaceMessageBox(Game& g, std::int32_t B) {
  plat::Form& mbox = *g.FrmMbox.form;
  Centre(g, mbox, B - mbox.Height() - kMboxAboveBottomPx * g.TPPY());
}

void PlaceCentredOnGround(Game& g, plat::Form& window) { Centre(g, window, g.nGroundTop); }

void PlaceRidingBoy(Game& g, std::int32_t B) {
  plat::Form& boy = *g.frmPlayer;
  Centre(g, boy, B - boy.Height() - kGroundAboveBottomPx * g.TPPY());
}

// The boy's right edge lands at middle + 60 and the bear's left edge at middle - 60, so their
// windows overlap by 120 twips.
double BoyStartLeft(double middle, double boyWidth) { return middle - boyWidth + kFaceOffReach; }

double BearStartLeft(double middle) { return middle - kFaceOffReach; }

double StageWidth(Game& g) { return kConfettiExtraWidthPx * g.TPPX() + PoseWidth(sprites::kRing); }

ConfettiArea CelebrationArea(Game& g) {
  const double tppx = g.TPPX();
  const double w = kConfettiExtraWidthPx * tppx + g.FrmBase.form->Width();
  const double h = kConfettiExtraHeightPx * tppx + PoseHeight(sprites::kBoyRiding);
  return {CentredLeft(g, w), GetWorkBottom(g) - h, w, h};
}

}  // namespace stage
