// cRGNSnow: confetti (or snow) falling over a rectangle of the desktop, drawn
// as the region of one borderless window of a single colour, with an
// optional pile that builds up from the bottom edge in a second window.
#pragma once

#include <memory>
#include <vector>

#include "platform/platform.h"

namespace confetti {

struct SnowFlake {
  float sgStep = 0;        // sway phase advance per move, radians
  float sgPhase = 0;       // sway phase, radians
  float sgLimit = 0;       // phase value beyond which the sway is drawn anew
  float sgX = 0;           // left edge, twips
  float sgY = 0;           // top edge, twips; negative above the area
  std::int32_t nFlakeSize = 0;
  float sgFlakeSpeed = 0;  // fall per move, twips
};

class cRGNSnow {
 public:
  explicit cRGNSnow(plat::Platform& p);
  ~cRGNSnow();  // runs RGNSnowEnd
  cRGNSnow(const cRGNSnow&) = delete;
  cRGNSnow& operator=(const cRGNSnow&) = delete;

  void RGNSnowMove();
  void RGNSnowInit(double X, double Y, double w, double h, std::int32_t nCount, plat::COLORREF nColor,
                   double nSize, double nSpeed, bool bMaru, bool bTumoru);
  void RGNSnowEnd();

  // Read access for tests.
  const std::vector<SnowFlake>& Flakes() const { return Flakes_; }
  const plat::Form* FlakeWindow() const { return frmFlakes.get(); }
  const plat::Form* PileWindow() const { return frmPile.get(); }

 private:
  // Filled in by the implementation.
  plat::Platform& p_;
  std::int32_t nAreaWidth = 0;
  std::int32_t nAreaHeight = 0;
  bool bPileMode = false;
  bool bRound = false;
  std::int32_t nFlakeCount = 0;
  std::vector<SnowFlake> Flakes_;
  std::unique_ptr<plat::Form> frmFlakes;
  std::unique_ptr<plat::Form> frmPile;
  plat::HRGN hPileRgn = 0;
};

}  // namespace confetti
