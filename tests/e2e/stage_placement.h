// Where the stage lays its windows out, in twips at 15 twips per game pixel
// (1440 / 96 dpi), by the same formulas as the stage: written once for every
// end-to-end test that checks a place.
#pragma once

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "desktop.h"

namespace e2e {

inline constexpr double kTwipsPerGamePixel = 15;

inline double Round(double v) { return std::nearbyint(v); }
inline double Halve(double x) { return std::trunc(Round(x) / 2); }
// Twips as whole game pixels, the nearest.
inline int Px(double twips) { return int(Round(twips / kTwipsPerGamePixel)); }

struct Placement {
  const char* role;
  int pose;              // -1: the message box, a plain rectangle
  double width, height;  // twips
  double left, top;      // twips, from the monitor's left edge and the screen's top
  bool visible;
  // The window in game pixels on a monitor whose left edge is at monitorLeft.
  Rect OnScreen(int monitorLeft = 0) const { return {monitorLeft + Px(left), Px(top), Px(width), Px(height)}; }
  // The window in screen pixels where a game pixel is a scale × scale block.
  Rect Scaled(int scale) const {
    const Rect r = OnScreen();
    return {r.x * scale, r.y * scale, r.width * scale, r.height * scale};
  }
};

// The lines the stage stands on: a monitor screenWidth game pixels wide,
// its work area ending at row workBottom.
struct StageLines {
  StageLines(int screenWidth, int workBottom)
      : SW(screenWidth * kTwipsPerGamePixel),
        B(Round(workBottom * kTwipsPerGamePixel)),
        groundTop(Round(B - 510 - 5 * kTwipsPerGamePixel)) {}
  double SW, B, groundTop;
  // The wrestlers' lefts as a bout is set up, against the centre line.
  double BoySetUpLeft() const { return Halve(SW) - 480 + 60; }
  double BearSetUpLeft() const { return Halve(SW) - 60; }
};

// The stage's windows after start-up, above a work area whose bottom is at
// workBottom; both in game pixels.
inline std::vector<Placement> ExpectedStage(int screenWidth, int workBottom) {
  const StageLines l(screenWidth, workBottom);
  const double T = kTwipsPerGamePixel, SW = l.SW, B = l.B;
  return {
      {"FrmBase", 0, 1140, 195, Halve(SW - 1140), B - 195 + T, true},
      {"frmPow", 7, 390, 90, Halve(SW - 390), B - 90 - 40 * T, true},
      {"FrmMbox", -1, 1575, 390, Halve(SW - 1575), B - 390 - 48 * T, true},
      {"frmPlayer", 6, 480, 510, Halve(SW - 480), l.groundTop, true},
      {"frmCom", 8, 480, 510, l.BearSetUpLeft(), l.groundTop, false},
      {"FrmDisp", 12, 690, 510, Halve(SW - 690), l.groundTop, false},
  };
}

// The same as rectangles in game pixels by role, on a monitor whose left
// edge is at monitorLeft.
inline std::map<std::string, Rect> ExpectedStageRects(int monitorLeft, int screenWidth, int workBottom) {
  std::map<std::string, Rect> out;
  for (const Placement& p : ExpectedStage(screenWidth, workBottom)) out[p.role] = p.OnScreen(monitorLeft);
  return out;
}

}  // namespace e2e
