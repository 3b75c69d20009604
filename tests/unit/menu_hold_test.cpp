// The popup menu and the version box hold nothing of the game: a bout goes
// on under them, in whichever of its steps they were opened, and only the
// celebration stands still until they are closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "game_fixture.h"

namespace {

using testing_support::ByName;
using testing_support::GameTest;

enum class Held { Menu, VersionBox };

// Where in a bout the right-click is handled: in the first pump of a tick
// of the approach or of the grapple, of a grapple tick that ends in the
// bear's throw (the pump before the flight), or of the result's
// announcement.
enum class Moment { Approach, Grapple, Flight, Result };

struct HoldCase {
  const char* name;
  Held held;
  Moment moment;
};
std::ostream& operator<<(std::ostream& os, const HoldCase& c) { return os << c.name; }

class HeldOverABout : public GameTest, public ::testing::WithParamInterface<HoldCase> {
 protected:
  // The bout set up and started by two clicks, as the player does.
  void StartABout() {
    Start();
    ClickMbox(sim.Now());
    sim.RunFor(1);
    ClickMbox(sim.Now());
    sim.RunFor(1100);
    ASSERT_EQ(g.sMatchState, stage::MatchState::Play);
  }

  // Right-clicks the ring at t, and for the version box picks it from the
  // menu at once: both are handled by the first pump from t on.
  void HoldAt(std::int64_t t, Held held) {
    sim.ClickForm(t, "FrmBase", plat::vbRightButton);
    if (held == Held::VersionBox) sim.ChooseMenu(t, "mver");
  }

  // Holds open at the start of the timer's next tick, so that the menu
  // opens in that tick's first pump; `before` runs first.
  void HoldInTheNextTick(plat::Timer& timer, Held held, std::function<void()> before) {
    auto tick = timer.Tick;
    auto armed = std::make_shared<bool>(true);
    timer.Tick = [this, tick, armed, held, before] {
      if (*armed) {
        *armed = false;
        before();
        HoldAt(sim.Now(), held);
      }
      tick();
    };
  }

  // Records of `form` doing `what` in (from, until].
  int Count(const std::string& form, const std::string& what, std::int64_t from, std::int64_t until) const {
    int n = 0;
    for (const sim::Record& r : sim.HistoryOf(form))
      if (r.what == what && r.timeMs > from && r.timeMs <= until) ++n;
    return n;
  }
  // When the form first did `what` after `from`; -1 when it never did.
  std::int64_t First(const std::string& form, const std::string& what, std::int64_t from) const {
    for (const sim::Record& r : sim.HistoryOf(form))
      if (r.what == what && r.timeMs > from) return r.timeMs;
    return -1;
  }
};

TEST_P(HeldOverABout, TheBoutGoesOnWhileItIsHeldOpenForThreeSeconds) {
  const HoldCase c = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartABout());
  // The bear steps in every approach tick and shoves in every grapple tick.
  auto bearBusy = [this] { sim.ScriptRandom(std::vector<double>(64, 0.99)); };
  switch (c.moment) {
    case Moment::Approach: HoldInTheNextTick(*g.FrmBase.Timer2, c.held, bearBusy); break;
    case Moment::Grapple:
      // The wrestlers have met: the approach hands over to the grapple.
      g.FrmBase.Timer2->SetEnabled(false);
      g.FrmBase.Timer1->SetEnabled(true);
      HoldInTheNextTick(*g.FrmBase.Timer1, c.held, bearBusy);
      break;
    case Moment::Flight:
      g.FrmBase.Timer2->SetEnabled(false);
      g.FrmBase.Timer1->SetEnabled(true);
      // Five unanswered shoves of the bear, and its roll of a throw.
      HoldInTheNextTick(*g.FrmBase.Timer1, c.held, [this] {
        g.nBearStreak = 5;
        sim.ScriptRandom({0.4});
      });
      break;
    case Moment::Result:
      g.FrmBase.Timer2->SetEnabled(false);
      HoldAt(sim.Now() + 500, c.held);  // in the pause before the announcement
      break;
  }
  if (c.moment == Moment::Result) {
    stage::EndBout(g, bout::Winner::Com);
  } else {
    sim.RunFor(1000);
  }
  ASSERT_FALSE(sim.Popups().empty()) << "no menu opened";
  const std::int64_t opened = sim.Popups().back().timeMs;
  const std::int64_t until = opened + 3000;
  sim.RunUntil(std::max(sim.Now(), until));
  // Still open all that time.
  if (c.held == Held::Menu) {
    EXPECT_TRUE(sim.MenuOpen());
  } else {
    ASSERT_NE(sim.State("frm_Version"), nullptr);
    EXPECT_TRUE(sim.State("frm_Version")->loaded);
  }
  switch (c.moment) {
    case Moment::Approach:
    case Moment::Grapple:
      // A hop is two moves and a step one; the bear does both every tick.
      EXPECT_GE(Count("frmCom", "move", opened, until), 10);
      break;
    case Moment::Flight: {
      const std::int64_t shown = First("FrmMbox", "label:Label1", opened);
      EXPECT_GE(Count("frmPlayer", "move", opened, until), 5) << "the boy's flight stood still";
      EXPECT_TRUE(shown > opened && shown <= until) << "no result within 3 s";
      break;
    }
    case Moment::Result: {
      const std::int64_t setUp = First("FrmDisp", "show", opened);
      EXPECT_TRUE(setUp > opened && setUp <= until) << "the next bout was not set up within 3 s";
      break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Moments, HeldOverABout,
                         ::testing::Values(HoldCase{"MenuInTheApproach", Held::Menu, Moment::Approach},
                                           HoldCase{"MenuInTheGrapple", Held::Menu, Moment::Grapple},
                                           HoldCase{"MenuBeforeAFlight", Held::Menu, Moment::Flight},
                                           HoldCase{"MenuInAResult", Held::Menu, Moment::Result},
                                           HoldCase{"VersionBoxInTheApproach", Held::VersionBox, Moment::Approach},
                                           HoldCase{"VersionBoxInTheGrapple", Held::VersionBox, Moment::Grapple},
                                           HoldCase{"VersionBoxBeforeAFlight", Held::VersionBox, Moment::Flight},
                                           HoldCase{"VersionBoxInAResult", Held::VersionBox, Moment::Result}),
                         ByName());

struct CelebrationCase {
  const char* name;
  Held held;
  bool openedInTheLastBout;  // else in the celebration
};
std::ostream& operator<<(std::ostream& os, const CelebrationCase& c) { return os << c.name; }

class CelebrationUnderTheMenu : public GameTest, public ::testing::WithParamInterface<CelebrationCase> {
 protected:
  // Moves of the confetti in (from, until].
  int ConfettiMoves(std::int64_t from, std::int64_t until) const {
    int n = 0;
    for (const sim::Record& r : sim.HistoryOf("frmRGNCommon"))
      if (r.what == "region" && r.timeMs > from && r.timeMs <= until) ++n;
    return n;
  }
};

TEST_P(CelebrationUnderTheMenu, StandsStillUntilItClosesAndTheNextClickStartsAMatch) {
  const CelebrationCase c = GetParam();
  Start();
  ClickMbox(sim.Now());
  sim.RunFor(1);
  stage::EndBout(g, bout::Winner::Player);
  stage::EndBout(g, bout::Winner::Player);
  // The third result: the celebration begins 5 s after the call.
  const std::int64_t t0 = sim.Now();
  const std::int64_t celebrating = t0 + 5000;
  const std::int64_t rightClick = c.openedInTheLastBout ? t0 + 500 : celebrating + 3000;
  const std::int64_t closed = celebrating + 6000;
  ClickMbox(rightClick, plat::vbRightButton);
  if (c.held == Held::VersionBox) {
    sim.ChooseMenu(rightClick + 1, "mver");
    sim.PressButton(closed, "frm_Version", "Command1");
  } else {
    sim.DismissMenu(closed);
  }
  ClickMbox(closed + 2000);
  stage::EndBout(g, bout::Winner::Player);

  ASSERT_FALSE(sim.Popups().empty());
  const std::int64_t opened = sim.Popups().back().timeMs;
  EXPECT_EQ(ConfettiMoves(opened, closed - 1), 0) << "the confetti fell while the " << c.name << " was open";
  EXPECT_GT(ConfettiMoves(closed, closed + 2000), 10) << "the confetti did not fall once it closed";
  if (!c.openedInTheLastBout) {
    EXPECT_GT(ConfettiMoves(celebrating, opened), 10);
  }
  // The click after it started the next match.
  EXPECT_GE(sim.Now(), closed + 2000);
  EXPECT_EQ(g.sMatchState, stage::MatchState::Wait);
  EXPECT_EQ(Label1(), "一回目");
  EXPECT_TRUE(g.colSnow.empty());
}

INSTANTIATE_TEST_SUITE_P(Opened, CelebrationUnderTheMenu,
                         ::testing::Values(CelebrationCase{"Menu", Held::Menu, false},
                                           CelebrationCase{"VersionBox", Held::VersionBox, false},
                                           CelebrationCase{"MenuFromTheLastBout", Held::Menu, true},
                                           CelebrationCase{"VersionBoxFromTheLastBout", Held::VersionBox, true}),
                         ByName());

}  // namespace
