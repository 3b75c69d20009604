#include "confetti/rgn_snow.h"

#include <algorithm>
#include <cmath>

#include "confetti/frm_rgn_common.h"
#include "confetti/rules.h"
#include "platform/numbers.h"

namespace confetti {

using plat::HRGN;
using plat::Int;
using plat::RoundEven;

// Region ownership, the rule every step below keeps: a region this object
// creates is either handed to a window by a successful SetWindowRgn or
// deleted before the operation that made it returns. Between moves the
// object owns no region at all; hPileRgn then only marks that a pile exists.

cRGNSnow::cRGNSnow(plat::Platform& p) : p_(p) {}

cRGNSnow::~cRGNSnow() { RGNSnowEnd(); }

plat::RECT cRGNSnow::FlakeRect(float x, float y, std::int32_t s, double tppx, double tppy) {
  // Left and top round to the nearest pixel; right and bottom go through a
  // truncating division, so a flake is s or s + 1 pixels across.
  const std::int32_t divX = std::max(1, RoundEven(tppx));
  const std::int32_t divY = std::max(1, RoundEven(tppy));
  const double span = double(s) + 1.0;
  return plat::RECT{RoundEven(double(x) / tppx), RoundEven(double(y) / tppy), RoundEven(double(x) + tppx * span) / divX,
                    RoundEven(double(y) + tppy * span) / divY};
}

std::int32_t cRGNSnow::Draw(const RandomSpan& r) { return Int(p_.Rnd() * r.span + r.base); }

void cRGNSnow::Spawn(SnowFlake& f) {
  f.sgX = float(Int(p_.Rnd() * nAreaWidth));
  f.sgY = float(-Int(p_.Rnd() * nAreaHeight));
  f.sgStep = float(Draw(kSpawnStep) / kSpawnStepDivisor);
  f.sgLimit = float(Draw(kPhaseLimit));
  f.sgPhase = float(double(f.sgLimit) - Draw(kPhaseBelowLimit));
}

HRGN cRGNSnow::MakeShape(const SnowFlake& f) {
  const plat::ScreenInfo screen = p_.Screen();
  const plat::RECT rc = FlakeRect(f.sgX, f.sgY, f.nFlakeSize, screen.twipsPerPixelX, screen.twipsPerPixelY);
  return bRound ? p_.CreateEllipticRgnIndirect(&rc) : p_.CreateRectRgnIndirect(&rc);
}

void cRGNSnow::Collect(HRGN& collected, HRGN shape) {
  if (shape == 0) return;
  if (collected == 0) {
    collected = shape;
    return;
  }
  p_.CombineRgn(collected, shape, collected, plat::RGN_OR);
  p_.DeleteObject(shape);
}

void cRGNSnow::AddToPile(HRGN shape) {
  if (bPileStale_) {
    if (shape != 0) p_.DeleteObject(shape);
    return;
  }
  Collect(hPileRgn, shape);
}

bool cRGNSnow::RGNSnowHitPile(HRGN shape) {
  if (hPileRgn == 0 || shape == 0) return false;
  const HRGN copy = p_.CreateRectRgn(0, 0, 0, 0);
  if (copy == 0) return false;
  // A window without a region reports an error and leaves the copy empty.
  p_.GetWindowRgn(frmPile ? frmPile->hwnd() : 0, copy);
  bool touches = false;
  const HRGN common = p_.CreateRectRgn(0, 0, 0, 0);
  if (common != 0) {
    const int kind = p_.CombineRgn(common, shape, copy, plat::RGN_AND);
    touches = kind == plat::SIMPLEREGION || kind == plat::COMPLEXREGION;
    p_.DeleteObject(common);
  }
  p_.DeleteObject(copy);
  return touches;
}

bool cRGNSnow::Give(plat::Form* window, HRGN rgn) {
  const plat::HWND hwnd = window != nullptr ? window->hwnd() : 0;
  if (hwnd != 0 && p_.SetWindowRgn(hwnd, rgn, true) != 0) return true;
  p_.DeleteObject(rgn);
  return false;
}

void cRGNSnow::RGNSnowInit(double X, double Y, double w, double h, std::int32_t nCount, plat::COLORREF nColor,
                           double nSize, double nSpeed, bool bMaru, bool bTumoru) {
  if (frmFlakes || frmPile) RGNSnowEnd();
  p_.Randomize();
  bPileMode = bTumoru;
  bRound = bMaru;

  frmFlakes = NewFrmRGNCommon(p_, nColor);
  frmFlakes->Move(X, Y);
  frmFlakes->SetWidth(w);
  frmFlakes->SetHeight(h);
  if (bPileMode) {
    frmPile = NewFrmRGNCommon(p_, nColor);
    frmPile->Move(X, Y);
    frmPile->SetWidth(w);
    frmPile->SetHeight(h);
  }

  // A negative count would size the flake array below zero; it means none.
  nFlakeCount = std::max<std::int32_t>(0, nCount);
  nAreaWidth = RoundEven(frmFlakes->Width());
  nAreaHeight = RoundEven(frmFlakes->Height());

  Flakes_.assign(std::size_t(nFlakeCount), SnowFlake{});
  for (SnowFlake& f : Flakes_) {
    Spawn(f);
    f.nFlakeSize = nSize >= 0 ? RoundEven(nSize) : Int(std::abs(nSize) * p_.Rnd());
    f.sgFlakeSpeed = nSpeed >= 0 ? float(nSpeed) : float(Int(std::abs(nSpeed) * p_.Rnd()));
  }
  hPileRgn = 0;
}

void cRGNSnow::RGNSnowMove() {
  if (frmFlakes) {
    HRGN flakeRgn = 0;
    bPileStale_ = false;
    const bool pileMove = bPileMode && frmPile != nullptr;
    if (pileMove && hPileRgn != 0) {
      const HRGN work = p_.CreateRectRgn(0, 0, 0, 0);
      if (work != 0) {
        p_.GetWindowRgn(frmPile->hwnd(), work);
        hPileRgn = work;
      } else {
        bPileStale_ = true;
      }
    }

    const double W = nAreaWidth;
    const double H = nAreaHeight;
    for (SnowFlake& f : Flakes_) {
      f.sgPhase = f.sgPhase + f.sgStep;
      if (f.sgPhase > f.sgLimit) {
        f.sgStep = float(Draw(kRedrawStep) / kRedrawStepDivisor);
        f.sgLimit = float(Draw(kPhaseLimit));
        f.sgPhase = float(double(f.sgLimit) - Draw(kPhaseBelowLimit));
      }
      f.sgX = float(double(f.sgX) + Draw(kSwayTwips) * std::cos(double(f.sgPhase)));
      f.sgY = f.sgY + f.sgFlakeSpeed;

      if (double(f.sgY) > H) {
        if (pileMove) {
          f.sgY = float(H - double(f.sgFlakeSpeed));
          AddToPile(MakeShape(f));
        }
        Spawn(f);
      }

      if (double(f.sgX) > W + kWrapTwips) f.sgX = float(-kWrapTwips);
      if (double(f.sgX) < -kWrapTwips) f.sgX = float(W + kWrapTwips);

      const HRGN shape = MakeShape(f);
      if (pileMove && RGNSnowHitPile(shape)) {
        Spawn(f);
        AddToPile(shape);
      } else {
        Collect(flakeRgn, shape);
      }
    }

    // A window is shown only once it holds its shape: shown without one it
    // would be a solid block over the whole area.
    if (flakeRgn != 0 && Give(frmFlakes.get(), flakeRgn) && !frmFlakes->Visible()) frmFlakes->Show();
    if (pileMove && hPileRgn != 0 && !bPileStale_ && Give(frmPile.get(), hPileRgn) && !frmPile->Visible())
      frmPile->Show();
    bPileStale_ = false;
  }
  // Last, so that a handler run by the pump finds every update done.
  p_.DoEvents();
}

void cRGNSnow::RGNSnowPlace(double X, double Y) {
  // Flakes are kept relative to the area, so moving the windows moves them.
  if (frmFlakes) frmFlakes->Move(X, Y);
  if (frmPile) frmPile->Move(X, Y);
}

void cRGNSnow::RGNSnowEnd() {
  // The pile region belongs to the pile window and goes with it.
  if (frmFlakes) {
    frmFlakes->Unload();
    frmFlakes.reset();
  }
  if (frmPile) {
    frmPile->Unload();
    frmPile.reset();
  }
  hPileRgn = 0;
}

}  // namespace confetti
