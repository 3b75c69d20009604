// The approach: from "のこった！" until the wrestlers meet. Timer2's tick.
#include "bout/bout.h"
#include "bout/rules.h"
#include "platform/numbers.h"

namespace bout {

void Timer2_Timer(stage::Game& g) {
  // The hops pump messages, so a tick of Timer2 can fall due inside this
  // one. It is dropped rather than run nested on the same shared state.
  TickGuard guard(g.inTimer2);
  if (!guard.Entered()) return;

  plat::Form& boy = *g.frmPlayer;
  plat::Form& bear = *g.frmCom;
  const std::int32_t boyLeft = plat::RoundEven(boy.Left());
  const std::int32_t bearLeft = plat::RoundEven(bear.Left());
  // Both lefts as read here; a new work area may move the stage in a pump.
  const double middle0 = g.stageMiddle;

  const plat::POINT sample = TakeCursorSample(g);
  DetectShove(g, sample);
  if (g.vShove) {
    HopWrestler(g, boy, boyLeft);
    boy.Move(boyLeft + DriftX(g, middle0) + kShoveStepTwips, g.nGroundTop);
    g.p.DoEvents();
    g.vShove = false;
  }
  g.ptLastCursor = sample;

  // The bear steps two ticks in three.
  if (plat::Int(g.p.Rnd() * kBearStepRoll) > 0) {
    HopWrestler(g, bear, bearLeft + DriftX(g, middle0));
    bear.Move(bearLeft + DriftX(g, middle0) - kShoveStepTwips, g.nGroundTop);
    g.p.DoEvents();
  }

  const float gap = plat::Single(double(plat::Single(bear.Left())) - double(plat::Single(boy.Left())));
  if (gap < plat::Single(kMeetGapPx * g.TPPX())) {
    g.FrmMbox.form->Hide();
    g.FrmBase.Timer2->SetEnabled(false);
    g.FrmBase.Timer1->SetEnabled(true);
  }
}

}  // namespace bout
