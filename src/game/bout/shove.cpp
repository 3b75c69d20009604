// Shove input: the cursor sample of a tick, the detector that turns a
// reversal of horizontal direction into a shove, and the wrestler's hop.
#include "bout/bout.h"
#include "bout/rules.h"
#include "platform/numbers.h"

namespace bout {

plat::POINT TakeCursorSample(Arena& a) {
  plat::POINT sample{0, 0};
  (void)a.p.GetCursorPos(&sample);
  return sample;
}

void DetectShove(Arena& a, plat::POINT sample) {
  if (sample.x == a.ptLastCursor.x) {
    // Standing still breaks the waggle: the next move never shoves.
    a.vShove = false;
    a.sgLastDir = 0;
  } else if (sample.x > a.ptLastCursor.x) {
    a.vShove = a.sgLastDir == -1.0f;
    a.sgLastDir = 1;
  } else {
    a.vShove = a.sgLastDir == 1.0f;
    a.sgLastDir = -1;
  }
}

void HopWrestler(Arena& a, plat::Form& window, std::int32_t left) {
  const double middle0 = a.stageMiddle;
  window.Move(left, a.nGroundTop - kHopPx * a.TPPY());
  a.p.DoEvents();
  a.p.Sleep(kHopMs);
  window.Move(left + DriftX(a, middle0), a.nGroundTop);
  a.p.DoEvents();
}

std::int32_t DriftX(const Arena& a, double middle0) { return plat::RoundEven(a.stageMiddle - middle0); }

TickGuard::TickGuard(bool& running) : running_(running), entered_(!running) {
  if (entered_) running_ = true;
}

TickGuard::~TickGuard() {
  if (entered_) running_ = false;
}

}  // namespace bout
