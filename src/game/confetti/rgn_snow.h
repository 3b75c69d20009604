// cRGNSnow: confetti (or snow) falling over a rectangle of the desktop, drawn
// as the region of one borderless window of a single colour, with an
// optional pile that builds up from the bottom edge in a second window.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/platform.h"

namespace confetti {

struct RandomSpan;  // confetti/rules.h

struct SnowFlake {
  float sgStep = 0;   // sway phase advance per move, radians
  float sgPhase = 0;  // sway phase, radians
  float sgLimit = 0;  // phase value beyond which the sway is drawn anew
  float sgX = 0;      // left edge, twips
  float sgY = 0;      // top edge, twips; negative above the area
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
  void RGNSnowInit(double X, double Y, double w, double h, std::int32_t nCount, plat::COLORREF nColor, double nSize,
                   double nSpeed, bool bMaru, bool bTumoru);
  void RGNSnowEnd();
  // Moves the area to (X, Y) twips, keeping its size; the flakes keep their
  // places in it. Does nothing before RGNSnowInit or after RGNSnowEnd.
  void RGNSnowPlace(double X, double Y);

  // Read access for tests.
  const std::vector<SnowFlake>& Flakes() const { return Flakes_; }
  const plat::Form* FlakeWindow() const { return frmFlakes.get(); }
  const plat::Form* PileWindow() const { return frmPile.get(); }

 private:
  friend struct RGNSnowProbe;  // white-box access for the unit tests

  // The pixel rectangle of a flake at (x, y) twips with size s.
  static plat::RECT FlakeRect(float x, float y, std::int32_t s, double tppx, double tppy);
  void Spawn(SnowFlake& f);
  // Int(Rnd · span + base): one random draw of the sway's numbers.
  std::int32_t Draw(const RandomSpan& r);
  // A new region of the flake's shape at its current place; 0 on failure.
  plat::HRGN MakeShape(const SnowFlake& f);
  // True when the shape touches the pile as the pile window holds it.
  bool RGNSnowHitPile(plat::HRGN shape);
  // Grows a region being collected by a shape and consumes the shape.
  void Collect(plat::HRGN& collected, plat::HRGN shape);
  void AddToPile(plat::HRGN shape);
  // Hands a region to a window, deleting it if the window refuses it.
  bool Give(plat::Form* window, plat::HRGN rgn);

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
  // During a move: the pile exists but its working copy could not be made,
  // so what would join it this move is dropped and the window keeps its pile.
  bool bPileStale_ = false;
};

}  // namespace confetti
