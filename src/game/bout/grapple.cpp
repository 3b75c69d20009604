// The grapple: from contact until one wrestler loses. Timer1's tick, the six
// endings and the loser's flight.
#include <cassert>

#include "bout/bout.h"
#include "bout/rules.h"
#include "platform/numbers.h"

namespace bout {
namespace {

using plat::Single;

enum class Fall { HighArc, LowArc, Straight };

struct Ending {
  Winner winner;
  int winnerPose;
  Fall fall;
  int loserPose;
};

constexpr Ending kBoyThrows{Winner::Player, sprites::kBoyPushing, Fall::HighArc, sprites::kBearOnBack};
constexpr Ending kBoySlapsDown{Winner::Player, sprites::kBoyPushing, Fall::Straight, sprites::kBearFaceDown};
constexpr Ending kBearThrows{Winner::Com, sprites::kBearPushing, Fall::HighArc, sprites::kBoyOnBack};
constexpr Ending kBearSlapsDown{Winner::Com, sprites::kBearPushing, Fall::Straight, sprites::kBoyFaceDown};
constexpr Ending kBearPushedOut{Winner::Player, sprites::kBoyPushing, Fall::LowArc, sprites::kBearOnBack};
constexpr Ending kBoyPushedOut{Winner::Com, sprites::kBearPushing, Fall::LowArc, sprites::kBoyOnBack};

// Where both wrestlers stood when the tick began, in whole twips, and the
// lines of the stage they stood on then.
struct TickStart {
  std::int32_t boyLeft, boyTop, bearLeft, bearTop;
  double middle;
  std::int32_t ground;
};

void UpdateGauge(Arena& a) { a.frmPow.Picture1->SetWidth(Single((kGaugePxPerShove * a.nBoyStreak + 1) * a.TPPY())); }

void RunEnding(Arena& a, const Ending& e, const TickStart& at) {
  a.FrmBase.Timer1->SetEnabled(false);

  const bool boyWins = e.winner == Winner::Player;
  plat::Form& winner = boyWins ? *a.frmPlayer : *a.frmCom;
  plat::Form& loser = boyWins ? *a.frmCom : *a.frmPlayer;
  a.SetPose(e.winnerPose, winner);
  a.p.DoEvents();

  // The bear falls to the right, the boy to the left, from where the tick
  // began on the stage as it stands after the pump.
  const std::int32_t left = (boyWins ? at.bearLeft : at.boyLeft) + DriftX(a, at.middle);
  const std::int32_t top = (boyWins ? at.bearTop : at.boyTop) + (a.nGroundTop - at.ground);
  const int direction = boyWins ? +1 : -1;
  switch (e.fall) {
    case Fall::HighArc: ThrowFlight(a, loser, left, top, direction, Arc::High, a.nGroundTop); break;
    case Fall::LowArc:
      ThrowFlight(a, loser, left, top, direction, Arc::Low, a.nGroundTop + kPushedOutDropPx * a.TPPX());
      break;
    case Fall::Straight: loser.Move(left, a.nGroundTop); break;
  }
  a.SetPose(e.loserPose, loser);
  a.p.DoEvents();

  assert(a.BoutEnded);
  a.BoutEnded(e.winner);
}

// The boy's flick: a rise or fall of the cursor by more than kFlickPx since
// the last saved sample, once his streak allows it. Wide arithmetic: the
// cursor may sit anywhere.
const Ending* BoysFlick(const Arena& a, plat::POINT sample) {
  if (a.nBoyStreak <= kBoyStreakBeforeFlick) return nullptr;
  const std::int64_t lastY = a.ptLastCursor.y;
  if (sample.y < lastY - kFlickPx) return &kBoyThrows;
  if (sample.y > lastY + kFlickPx) return &kBoySlapsDown;
  return nullptr;
}

// The bear's finish: rolled only at exactly kBearStreakToThrow unanswered
// shoves of its own.
const Ending* BearsFinish(Arena& a) {
  if (a.nBearStreak != kBearStreakToThrow) return nullptr;
  const std::int32_t r = plat::Int(a.p.Rnd() * kBearThrowRoll);
  if (r == kBearRollThrows) return &kBearThrows;
  if (r == kBearRollSlapsDown) return &kBearSlapsDown;
  return nullptr;
}

// Both may shove; an unanswered shove pushes both wrestlers one step, counts
// towards the shover's streak and breaks the other's.
void Exchange(Arena& a, plat::POINT sample, const TickStart& at) {
  plat::Form& boy = *a.frmPlayer;
  plat::Form& bear = *a.frmCom;
  bool boyShoved = false;
  bool bearShoved = false;
  DetectShove(a, sample);
  if (a.vShove) {
    HopWrestler(a, boy, at.boyLeft);
    boyShoved = true;
    a.vShove = false;
  }
  a.ptLastCursor = sample;

  if (plat::Int(a.p.Rnd() * kBearShoveRoll) > a.nBearPower) {
    HopWrestler(a, bear, at.bearLeft + DriftX(a, at.middle));
    bearShoved = true;
  }

  if (boyShoved == bearShoved) return;
  const std::int32_t drift = DriftX(a, at.middle);
  const std::int32_t step = boyShoved ? kShoveStepTwips : -kShoveStepTwips;
  boy.Move(at.boyLeft + drift + step, a.nGroundTop);
  bear.Move(at.bearLeft + drift + step, a.nGroundTop);
  a.p.DoEvents();
  std::int32_t& won = boyShoved ? a.nBoyStreak : a.nBearStreak;
  std::int32_t& broken = boyShoved ? a.nBearStreak : a.nBoyStreak;
  won += 1;
  broken = 0;
  UpdateGauge(a);
}

// A wrestler whose body, his window less kRingMarginPx on the outer side,
// stands past the ring's edge is out; the bear is looked at first. On
// positions read afresh.
const Ending* RingOut(Arena& a) {
  const plat::Form& ring = *a.FrmBase.form;
  const plat::Form& boy = *a.frmPlayer;
  const plat::Form& bear = *a.frmCom;
  const float ringLeft = Single(ring.Left());
  const float ringRight = Single(double(ringLeft) + double(Single(ring.Width())));
  const float margin = Single(kRingMarginPx * a.TPPX());
  const float bearRight = Single(double(Single(bear.Left())) + double(Single(bear.Width())) - double(margin));
  if (ringRight < bearRight) return &kBearPushedOut;
  if (Single(double(Single(boy.Left())) + double(margin)) < ringLeft) return &kBoyPushedOut;
  return nullptr;
}

}  // namespace

void ThrowFlight(Arena& a, plat::Form& window, std::int32_t left, std::int32_t top, int direction, Arc arc,
                 double landingTop) {
  const FlightArc& path = arc == Arc::High ? kThrowArc : kPushedOutArc;
  for (int i = 0; i < kFlightSteps; ++i) {
    left = plat::RoundEven(left + direction * a.TPPX());
    top = plat::RoundEven(top - path.rise * a.TPPY() * (path.crest - i));
    window.Move(left, top);
    a.p.Sleep(kFlightStepMs);  // no messages run during the flight
  }
  left += direction * (plat::RoundEven(window.Width()) / 2);
  window.Move(left, landingTop);
}

void Timer1_Timer(Arena& a) {
  // The hops pump messages, so a tick of Timer1 can fall due inside this
  // one. It is dropped rather than run nested on the same shared state.
  TickGuard guard(a.inTimer1);
  if (!guard.Entered()) return;

  const plat::Form& boy = *a.frmPlayer;
  const plat::Form& bear = *a.frmCom;
  const TickStart at{plat::RoundEven(boy.Left()),
                     plat::RoundEven(boy.Top()),
                     plat::RoundEven(bear.Left()),
                     plat::RoundEven(bear.Top()),
                     a.stageMiddle,
                     a.nGroundTop};

  const plat::POINT sample = TakeCursorSample(a);
  const Ending* ending = BoysFlick(a, sample);
  if (ending == nullptr) ending = BearsFinish(a);
  if (ending == nullptr) {
    Exchange(a, sample, at);
    ending = RingOut(a);
  }
  if (ending != nullptr) RunEnding(a, *ending, at);
}

}  // namespace bout
