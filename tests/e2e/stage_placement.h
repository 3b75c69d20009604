// Where the stage lays its windows out, in twips at 15 twips per game pixel
// (1440 / 96 dpi), by the same formulas as the stage.
#pragma once

#include <cmath>
#include <vector>

namespace e2e {

inline double Round(double v) { return std::nearbyint(v); }
inline double Halve(double x) { return std::trunc(Round(x) / 2); }

struct Placement {
  const char* role;
  int pose;              // -1: the message box, a plain rectangle
  double width, height;  // twips
  double left, top;      // twips
  bool visible;
};

// The stage's windows after start-up, above a work area whose bottom is at
// workBottom; both in game pixels.
inline std::vector<Placement> ExpectedStage(int screenWidth, int workBottom) {
  const double T = 15;
  const double SW = screenWidth * T;
  const double B = Round(workBottom * T);
  const double groundTop = Round(B - 510 - 5 * T);
  return {
      {"FrmBase", 0, 1140, 195, Halve(SW - 1140), B - 195 + T, true},
      {"frmPow", 7, 390, 90, Halve(SW - 390), B - 90 - 40 * T, true},
      {"FrmMbox", -1, 1575, 390, Halve(SW - 1575), B - 390 - 48 * T, true},
      {"frmPlayer", 6, 480, 510, Halve(SW - 480), groundTop, true},
      {"frmCom", 8, 480, 510, Halve(SW) - 60, groundTop, false},
      {"FrmDisp", 12, 690, 510, Halve(SW - 690), groundTop, false},
  };
}

}  // namespace e2e
