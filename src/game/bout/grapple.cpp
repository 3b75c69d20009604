// The grapple: from contact until one wrestler loses. Timer1's tick, the six
// endings and the loser's flight.
#include "bout/bout.h"
#include "bout/rules.h"
#include "platform/numbers.h"
#include "stage/stage.h"

namespace bout {
namespace {

using plat::Single;

enum class Fall { HighArc, LowArc, Straight };

struct Ending {
  bool boyWins;
  int winnerPose;
  Fall fall;
  int loserPose;
  const char* winnerWord;
};

constexpr Ending kBoyThrows{true, sprites::kBoyPushing, Fall::HighArc, sprites::kBearOnBack, "player"};
constexpr Ending kBoySlapsDown{true, sprites::kBoyPushing, Fall::Straight, sprites::kBearFaceDown, "player"};
constexpr Ending kBearThrows{false, sprites::kBearPushing, Fall::HighArc, sprites::kBoyOnBack, "com"};
constexpr Ending kBearSlapsDown{false, sprites::kBearPushing, Fall::Straight, sprites::kBoyFaceDown, "com"};
constexpr Ending kBearPushedOut{true, sprites::kBoyPushing, Fall::LowArc, sprites::kBearOnBack, "player"};
constexpr Ending kBoyPushedOut{false, sprites::kBearPushing, Fall::LowArc, sprites::kBoyOnBack, "com"};

// Where both wrestlers stood when the tick began, in whole twips, and the
// lines of the stage they stood on then (see stage/layout.cpp).
struct TickStart {
  std::int32_t boyLeft, boyTop, bearLeft, bearTop;
  double middle;
  std::int32_t ground;
};

void UpdateGauge(stage::Game& g) {
  g.frmPow.Picture1->SetWidth(Single((kGaugePxPerShove * g.nBoyStreak + 1) * g.TPPY()));
}

void RunEnding(stage::Game& g, const Ending& e, const TickStart& at) {
  g.FrmBase.Timer1->SetEnabled(false);

  plat::Form& winner = e.boyWins ? *g.frmPlayer : *g.frmCom;
  plat::Form& loser = e.boyWins ? *g.frmCom : *g.frmPlayer;
  g.SetPose(e.winnerPose, winner);
  g.p.DoEvents();

  // The bear falls to the right, the boy to the left, from where the tick
  // began on the stage as it stands after the pump.
  const std::int32_t left = (e.boyWins ? at.bearLeft : at.boyLeft) + DriftX(g, at.middle);
  const std::int32_t top = (e.boyWins ? at.bearTop : at.boyTop) + (g.nGroundTop - at.ground);
  const int direction = e.boyWins ? +1 : -1;
  switch (e.fall) {
    case Fall::HighArc: ThrowFlight(g, loser, left, top, direction, Arc::High, g.nGroundTop); break;
    case Fall::LowArc:
      ThrowFlight(g, loser, left, top, direction, Arc::Low, g.nGroundTop + kPushedOutDropPx * g.TPPX());
      break;
    case Fall::Straight: loser.Move(left, g.nGroundTop); break;
  }
  g.SetPose(e.loserPose, loser);
  g.p.DoEvents();

  stage::EndBout(g, e.winnerWord);
}

}  // namespace

void ThrowFlight(stage::Game& g, plat::Form& window, std::int32_t left, std::int32_t top, int direction, Arc arc,
                 double landingTop) {
  // Step i rises by rise · (crest − i) pixels: up while i is below the
  // crest, then down.
  const int rise = arc == Arc::High ? 2 : 1;
  const int crest = arc == Arc::High ? 2 : 1;
  for (int i = 0; i < kFlightSteps; ++i) {
    left = plat::RoundEven(left + direction * g.TPPX());
    top = plat::RoundEven(top - rise * g.TPPY() * (crest - i));
    window.Move(left, top);
    g.p.Sleep(kFlightStepMs);  // no messages run during the flight
  }
  left += direction * (plat::RoundEven(window.Width()) / 2);
  window.Move(left, landingTop);
}

void Timer1_Timer(stage::Game& g) {
  // The hops pump messages, so a tick of Timer1 can fall due inside this
  // one. It is dropped rather than run nested on the same shared state.
  TickGuard guard(g.inTimer1);
  if (!guard.Entered()) return;

  plat::Form& boy = *g.frmPlayer;
  plat::Form& bear = *g.frmCom;
  plat::Form& ring = *g.FrmBase.form;
  const TickStart at{plat::RoundEven(boy.Left()),
                     plat::RoundEven(boy.Top()),
                     plat::RoundEven(bear.Left()),
                     plat::RoundEven(bear.Top()),
                     g.stageMiddle,
                     g.nGroundTop};

  const plat::POINT sample = TakeCursorSample(g);

  // The boy's flick: a rise or fall of more than kFlickPx since the last
  // saved sample. Wide arithmetic: the cursor may sit anywhere.
  if (g.nBoyStreak > kBoyStreakBeforeFlick) {
    const std::int64_t lastY = g.ptLastCursor.y;
    if (sample.y < lastY - kFlickPx) {
      RunEnding(g, kBoyThrows, at);
      return;
    }
    if (sample.y > lastY + kFlickPx) {
      RunEnding(g, kBoySlapsDown, at);
      return;
    }
  }

  if (g.nBearStreak == kBearStreakToThrow) {
    const std::int32_t r = plat::Int(g.p.Rnd() * kBearThrowRoll);
    if (r == kBearRollThrows) {
      RunEnding(g, kBearThrows, at);
      return;
    }
    if (r == kBearRollSlapsDown) {
      RunEnding(g, kBearSlapsDown, at);
      return;
    }
  }

  bool boyShoved = false;
  bool bearShoved = false;
  DetectShove(g, sample);
  if (g.vShove) {
    HopWrestler(g, boy, at.boyLeft);
    boyShoved = true;
    g.vShove = false;
  }
  g.ptLastCursor = sample;

  if (plat::Int(g.p.Rnd() * kBearShoveRoll) > g.nBearPower) {
    HopWrestler(g, bear, at.bearLeft + DriftX(g, at.middle));
    bearShoved = true;
  }

  const std::int32_t drift = DriftX(g, at.middle);
  if (boyShoved && !bearShoved) {
    boy.Move(at.boyLeft + drift + kShoveStepTwips, g.nGroundTop);
    bear.Move(at.bearLeft + drift + kShoveStepTwips, g.nGroundTop);
    g.p.DoEvents();
    g.nBoyStreak += 1;
    g.nBearStreak = 0;
    UpdateGauge(g);
  } else if (bearShoved && !boyShoved) {
    boy.Move(at.boyLeft + drift - kShoveStepTwips, g.nGroundTop);
    bear.Move(at.bearLeft + drift - kShoveStepTwips, g.nGroundTop);
    g.p.DoEvents();
    g.nBearStreak += 1;
    g.nBoyStreak = 0;
    UpdateGauge(g);
  }

  const float ringLeft = Single(ring.Left());
  const float ringRight = Single(double(ringLeft) + double(Single(ring.Width())));
  const float margin = Single(kRingMarginPx * g.TPPX());
  const float bearRight = Single(double(Single(bear.Left())) + double(Single(bear.Width())) - double(margin));
  if (ringRight < bearRight) {
    RunEnding(g, kBearPushedOut, at);
    return;
  }
  if (Single(double(Single(boy.Left())) + double(margin)) < ringLeft) {
    RunEnding(g, kBoyPushedOut, at);
    return;
  }
}

}  // namespace bout
