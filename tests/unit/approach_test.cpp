// The approach: Timer2's tick from "のこった！" until contact.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bout/bout.h"
#include "game_fixture.h"

namespace {

using plat::POINT;
using testing_support::GameTest;

// Fixture for driving single approach ticks by hand. A test sets the cursor sample, scripts the
// random draws and then calls Timer2_Timer directly, so the outcome depends only on those two
// inputs and on the positions.
class Approach : public GameTest {
 protected:
  void SetUp() override {
    StartWithWrestlersShown();
    g.FrmMbox.Label1->SetCaption("のこった！");
  }
  // The next sample reverses the last movement (a shove) or follows a
  // standstill (none).
  void NextSampleShoves(bool shove) {
    // From x 500 to x 520 the cursor moves right, which is direction 1. A stored direction of -1
    // makes that a reversal, while a stored 0 leaves nothing to reverse.
    g.ptLastCursor = {500, 400};
    g.sgLastDir = shove ? -1 : 0;
    sim.SetCursor({520, 410});
  }
  // The gap runs from left edge to left edge in twips, so it is not the empty space between the
  // two windows.
  void PlaceBearAt(double gapTwips) { g.frmCom->Move(g.frmPlayer->Left() + gapTwips, g.nGroundTop); }
  double Gap() const { return g.frmCom->Left() - g.frmPlayer->Left(); }
  // Contact is read from Timer1 being enabled, the one sign of it that the tests share.
  bool InContact() const { return g.FrmBase.Timer1->Enabled(); }
  // Pass the history size taken before the action as mark. Records of other kinds are dropped, so
  // the indexes of the result count moves only.
  std::vector<sim::Record> MovesSince(std::size_t mark) const {
    std::vector<sim::Record> out;
    const auto& h = sim.History();
    for (std::size_t i = mark; i < h.size(); ++i)
      if (h[i].what == "move") out.push_back(h[i]);
    return out;
  }
};

TEST_F(Approach, ShoveAndBearStepShrinkTheGapBy30Twips) {
  const double boyLeft = g.frmPlayer->Left();
  const double bearLeft = g.frmCom->Left();
  NextSampleShoves(true);
  // A draw of 0.5 gives 1 on a roll of three (0.5 * 3 = 1.5, cut to 1), so the bear steps.
  sim.ScriptRandom({0.5});
  const std::int64_t t0 = sim.Now();
  const std::size_t mark = sim.History().size();
  bout::Timer2_Timer(g);

  EXPECT_EQ(g.frmPlayer->Left(), boyLeft + 15);
  EXPECT_EQ(g.frmCom->Left(), bearLeft - 15);
  EXPECT_EQ(Gap(), bearLeft - boyLeft - 30);
  // The boy hops and steps, then the bear; both back on the ground.
  struct Move {
    std::string who;
    std::int64_t t;
    double left, top;
  };
  const double ground = g.nGroundTop;
  const double up = ground - 30;
  // Each wrestler rises 30 twips, lands 100 ms later and shifts 15 twips sideways at that same
  // moment. The bear starts when the boy has finished, so the simulated clock advances 200 ms
  // within one tick.
  const std::vector<Move> expected = {
      {"frmPlayer", t0, boyLeft, up},
      {"frmPlayer", t0 + 100, boyLeft, ground},
      {"frmPlayer", t0 + 100, boyLeft + 15, ground},
      {"frmCom", t0 + 100, bearLeft, up},
      {"frmCom", t0 + 200, bearLeft, ground},
      {"frmCom", t0 + 200, bearLeft - 15, ground},
  };
  const auto moves = MovesSince(mark);
  ASSERT_EQ(moves.size(), expected.size());
  for (std::size_t i = 0; i < moves.size(); ++i) {
    EXPECT_EQ(moves[i].state.name, expected[i].who) << i;
    EXPECT_EQ(moves[i].timeMs, expected[i].t) << i;
    EXPECT_EQ(moves[i].state.left, expected[i].left) << i;
    EXPECT_EQ(moves[i].state.top, expected[i].top) << i;
  }
  EXPECT_FALSE(g.vShove);
  EXPECT_FALSE(InContact());
}

TEST_F(Approach, TickWithoutShoveOrStepChangesOnlyTheSavedSampleAndDirection) {
  NextSampleShoves(false);
  sim.ScriptRandom({0.0});
  // Comparing the history size before and after catches a recorded window change of whatever kind,
  // not just moves.
  const std::size_t mark = sim.History().size();
  const double gauge = g.frmPow.Picture1->Width();
  bout::Timer2_Timer(g);

  EXPECT_EQ(g.ptLastCursor, (POINT{520, 410}));
  EXPECT_EQ(g.sgLastDir, 1);
  EXPECT_EQ(sim.History().size(), mark) << "no window changed";
  EXPECT_EQ(g.nBoyStreak, 0);
  EXPECT_EQ(g.nBearStreak, 0);
  EXPECT_EQ(g.frmPow.Picture1->Width(), gauge);
  EXPECT_TRUE(sim.State("FrmMbox")->visible);
  EXPECT_TRUE(sim.EnabledTimers().empty());
}

struct RollCase {
  double rnd;
  bool steps;
};

class BearRoll : public Approach, public ::testing::WithParamInterface<RollCase> {};

TEST_P(BearRoll, BearStepsWhenTheRollOfThreeIsAboveZero) {
  const double bearLeft = g.frmCom->Left();
  NextSampleShoves(false);
  sim.ScriptRandom({GetParam().rnd});
  // The count is taken as a difference because draws made during set-up may already be in it.
  const int draws = sim.RandomDraws();
  bout::Timer2_Timer(g);
  EXPECT_EQ(sim.RandomDraws() - draws, 1);
  EXPECT_EQ(g.frmCom->Left(), GetParam().steps ? bearLeft - 15 : bearLeft);
}

// The step starts at one third: 0.3333 * 3 = 0.9999 is cut to 0, while 0.3334 * 3 = 1.0002 is cut
// to 1.
INSTANTIATE_TEST_SUITE_P(Rolls, BearRoll,
                         ::testing::Values(RollCase{0.0, false}, RollCase{0.3333, false}, RollCase{0.3334, true},
                                           RollCase{0.6667, true}, RollCase{0.9999, true}),
                         [](const ::testing::TestParamInfo<RollCase>& p) {
                           // Rounding keeps 0.3333 and 0.3334 apart as Roll3333 and Roll3334 even
                           // if the product lands just under the whole number. Test names must be
                           // unique and cannot hold a decimal point.
                           return "Roll" + std::to_string(int(std::lround(p.param.rnd * 10000)));
                         });

// One tick with its expected outcome. The limit is 14 * tpp twips and is exclusive: at tpp 12 it
// is 168, so a gap of 168 is no contact and 167 is.
struct ContactCase {
  double tpp;
  double gapTwips;  // before the tick
  bool boyShoves;
  bool bearSteps;
  bool contact;
};

class Contact : public Approach, public ::testing::WithParamInterface<ContactCase> {};

TEST_P(Contact, ContactWhenTheGapOnFreshPositionsIsBelow14Pixels) {
  const ContactCase& c = GetParam();
  plat::ScreenInfo screen = sim::DefaultScreen();
  screen.twipsPerPixelX = screen.twipsPerPixelY = c.tpp;
  sim.SetScreen(screen);
  PlaceBearAt(c.gapTwips);
  NextSampleShoves(c.boyShoves);
  sim.ScriptRandom({c.bearSteps ? 0.9 : 0.0});
  // The handler is called directly, so the timer is switched on here only to let the check below
  // see whether contact turns it off.
  g.FrmBase.Timer2->SetEnabled(true);
  bout::Timer2_Timer(g);

  // Each step takes a fixed 15 twips whatever the pixel size. With tpp 12, a gap of 182 and a bear
  // step leave 167, just under the limit of 168.
  EXPECT_EQ(Gap(), c.gapTwips - (c.boyShoves ? 15 : 0) - (c.bearSteps ? 15 : 0));
  EXPECT_EQ(InContact(), c.contact);
  EXPECT_EQ(g.FrmBase.Timer2->Enabled(), !c.contact);
  EXPECT_EQ(sim.State("FrmMbox")->visible, !c.contact);
}

INSTANTIATE_TEST_SUITE_P(Gaps, Contact,
                         ::testing::Values(
                             // nobody moves: tested all the same
                             ContactCase{15, 14 * 15, false, false, false},
                             ContactCase{15, 13 * 15, false, false, true},
                             // the test reads the positions after the steps
                             ContactCase{15, 15 * 15, false, true, false}, ContactCase{15, 14 * 15, false, true, true},
                             ContactCase{15, 16 * 15, true, true, false}, ContactCase{15, 15 * 15, true, true, true},
                             ContactCase{15, 15 * 15, true, false, false},
                             // 14 pixels of another size; the steps stay 15 twips
                             ContactCase{12, 14 * 12, false, false, false},
                             ContactCase{12, 14 * 12 - 1, false, false, true},
                             ContactCase{12, 14 * 12 + 14, false, true, true}),
                         [](const ::testing::TestParamInfo<ContactCase>& p) {
                           const ContactCase& c = p.param;
                           // The movers belong in the name because gaps repeat: 210 twips at tpp
                           // 15 occurs both with and without a bear step.
                           return "Tpp" + std::to_string(int(c.tpp)) + "Gap" + std::to_string(int(c.gapTwips)) +
                                  (c.boyShoves ? "BoyShoves" : "") + (c.bearSteps ? "BearSteps" : "");
                         });

TEST_F(Approach, BearAloneClosesTheGapWithoutAnyMouseMovement) {
  // Start the bout as the player does; the mouse then stays put.
  sim.SetCursor({600, 500});
  ASSERT_EQ(g.sMatchState, stage::MatchState::Wait);
  const double boyLeft = g.frmPlayer->Left();
  // Every scripted draw makes the bear step, so the approach does not depend on chance.
  sim.ScriptRandom(std::vector<double>(40, 0.9));
  ClickMbox(sim.Now());
  std::int64_t contactAt = -1;
  // Gives up after 20 simulated seconds, and stops at the first 100 ms slice that ends in contact.
  for (int i = 0; i < 200 && contactAt < 0; ++i) {
    sim.RunFor(100);
    if (InContact()) contactAt = sim.Now();
  }
  ASSERT_GE(contactAt, 0) << "no contact";
  EXPECT_EQ(g.frmPlayer->Left(), boyLeft);
  EXPECT_LT(Gap(), 14 * 15);
  // The bear closes 15 twips at a time, so the first gap below 210 cannot be less than 195.
  EXPECT_GE(Gap(), 13 * 15);
  EXPECT_FALSE(g.FrmBase.Timer2->Enabled());
  EXPECT_FALSE(sim.State("FrmMbox")->visible);
  EXPECT_EQ(g.sMatchState, stage::MatchState::Play);
  // The wrestlers keep their ready poses into the grapple.
  EXPECT_EQ(sim.State("frmPlayer")->picture, g.frm_RGN_Picture.pPicture(sim, sprites::kBoyReady).get());
  // The pointers are compared, so the window must show the very picture object the store hands
  // out.
  EXPECT_EQ(sim.State("frmCom")->picture, g.frm_RGN_Picture.pPicture(sim, sprites::kBearReady).get());
}

}  // namespace
