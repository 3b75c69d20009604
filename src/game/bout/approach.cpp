// The approach: from "のこった！" until the wrestlers meet. Timer2's tick.
#include "bout/bout.h"
#include "bout/rules.h"
#include "platform/numbers.h"

namespace bout {

void Timer2_Timer(Arena& a) {
  // The hops pump messages, so a tick of Timer2 can fall due inside this
  // one. It is dropped rather than run nested on the same shared state.
  TickGuard guard(a.inTimer2);
  if (!guard.Entered()) return;

  plat::Form& boy = *a.frmPlayer;
  plat::Form& bear = *a.frmCom;
  const std::int32_t boyLeft = plat::RoundEven(boy.Left());
  const std::int32_t bearLeft = plat::RoundEven(bear.Left());
  // Both lefts as read here; a new work area may move the stage in a pump.
  const double middle0 = a.stageMiddle;

  const plat::POINT sample = TakeCursorSample(a);
  DetectShove(a, sample);
  if (a.vShove) {
    HopWrestler(a, boy, boyLeft);
    boy.Move(boyLeft + DriftX(a, middle0) + kShoveStepTwips, a.nGroundTop);
    a.p.DoEvents();
    a.vShove = false;
  }
  a.ptLastCursor = sample;

  // The bear steps two ticks in three.
  if (plat::Int(a.p.Rnd() * kBearStepRoll) > 0) {
    HopWrestler(a, bear, bearLeft + DriftX(a, middle0));
    bear.Move(bearLeft + DriftX(a, middle0) - kShoveStepTwips, a.nGroundTop);
    a.p.DoEvents();
  }

  const float gap = plat::Single(double(plat::Single(bear.Left())) - double(plat::Single(boy.Left())));
  if (gap < plat::Single(kMeetGapPx * a.TPPX())) {
    a.FrmMbox.form->Hide();
    a.FrmBase.Timer2->SetEnabled(false);
    a.FrmBase.Timer1->SetEnabled(true);
  }
}

}  // namespace bout
