// Placement: where every stage window stands on the work area. Start-up, the
// bout set-up, the match end and following the work area all place through
// these functions, so one rule holds for every path and a change of the
// work area puts each window exactly where a fresh start would.
//
// Vertical places hang from B, the work-area bottom in twips; horizontal ones
// centre on the primary screen or stand against the centre line. Distances
// named in pixels are multiplied by TPPY at the moment of use.
#pragma once

#include <cstdint>

#include "stage/game.h"

namespace stage {

// The ring's lower edge hangs this far below B, so its base meets the panel.
inline constexpr double kRingBelowBottomPx = 1;
// The gauge's and the message box's lower edges stand this far above B.
inline constexpr double kGaugeAboveBottomPx = 40;
inline constexpr double kMboxAboveBottomPx = 48;
// The wrestlers' feet (the ground line) stand this far above B.
inline constexpr double kGroundAboveBottomPx = 5;
// At the face-off each wrestler's inner edge reaches this far, in twips,
// across the centre line.
inline constexpr double kFaceOffReach = 60;
// The celebration's confetti falls over an area this much wider than the
// ring and taller than the boy riding the bear.
inline constexpr double kConfettiExtraWidthPx = 72;
inline constexpr double kConfettiExtraHeightPx = 36;

// The bottom of the primary screen's work area, in twips.
std::int32_t GetWorkBottom(Game& g);
// SW: the primary screen's width in twips.
double ScreenWidth(Game& g);
// The primary screen's left edge in twips (0 when it stands at the origin).
double ScreenLeft(Game& g);
// The left edge that centres a window of the given width on the screen.
double CentredLeft(Game& g, double width);
// The centre line the wrestlers are placed against: screen left + Halve(SW).
double StageMiddle(Game& g);

// nGroundTop for a boy of the given height on the work-area bottom B:
// B − height − 5·TPPY, rounded.
std::int32_t GroundTopFor(Game& g, std::int32_t B, double boyHeight);
// nGroundTop for the current work area, measured on the boy's front pose.
std::int32_t GroundTop(Game& g);

// The ring, the gauge and the message box, centred on B.
void PlaceRing(Game& g, std::int32_t B);
void PlaceGauge(Game& g, std::int32_t B);
void PlaceMessageBox(Game& g, std::int32_t B);
// A window centred on the screen, standing on the ground line (the face-off
// figure, the boy between bouts).
void PlaceCentredOnGround(Game& g, plat::Form& window);
// The boy riding the bear: centred, his feet on the ground line of B.
void PlaceRidingBoy(Game& g, std::int32_t B);
// The wrestlers' left edges at the face-off, against the centre line.
double BoyStartLeft(double middle, double boyWidth);
double BearStartLeft(double middle);

// The width of the stage's widest piece, the celebration's confetti area, in
// twips, before any window is dressed.
double StageWidth(Game& g);

// The celebration's confetti area for the current work area, twips.
struct ConfettiArea {
  double X, Y, w, h;
};
ConfettiArea CelebrationArea(Game& g);

}  // namespace stage
