// Shove input: the cursor sample of a tick, the detector that turns a
// reversal of horizontal direction into a shove, and the wrestler's hop.
#include "bout/bout.h"
#include "bout/rules.h"
#include "platform/numbers.h"

namespace bout {

plat::POINT TakeCursorSample(stage::Game& g) {
  plat::POINT sample{0, 0};
  (void)g.p.GetCursorPos(&sample);
  return sample;
}

void DetectShove(stage::Game& g, plat::POINT sample) {
  if (sample.x == g.ptLastCursor.x) {
    // Standing still breaks the waggle: the next move never shoves.
    g.vShove = false;
    g.sgLastDir = 0;
  } else if (sample.x > g.ptLastCursor.x) {
    g.vShove = g.sgLastDir == -1.0f;
    g.sgLastDir = 1;
  } else {
    g.vShove = g.sgLastDir == 1.0f;
    g.sgLastDir = -1;
  }
}

void HopWrestler(stage::Game& g, plat::Form& window, std::int32_t left) {
  const double middle0 = g.stageMiddle;
  window.Move(left, g.nGroundTop - kHopPx * g.TPPY());
  g.p.DoEvents();
  g.p.Sleep(kHopMs);
  window.Move(left + DriftX(g, middle0), g.nGroundTop);
  g.p.DoEvents();
}

std::int32_t DriftX(const stage::Game& g, double middle0) { return plat::RoundEven(g.stageMiddle - middle0); }

TickGuard::TickGuard(bool& running) : running_(running), entered_(!running) {
  if (entered_) running_ = true;
}

TickGuard::~TickGuard() {
  if (entered_) running_ = false;
}

}  // namespace bout
