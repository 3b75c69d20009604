// Shove input: the detector, the saved sample, the hop, and the guard that
// keeps a timer's ticks from running nested.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bout/bout.h"
#include "game_fixture.h"
#include "platform/numbers.h"

namespace {

using plat::POINT;
using testing_support::ByName;
using testing_support::GameTest;
using testing_support::StartGame;

struct DetectorCase {
  const char* name;
  POINT baseline;              // saved by an earlier tick, direction none
  std::vector<POINT> samples;  // the following ticks' samples
  std::vector<bool> shoves;    // one per sample
  float lastDir;               // the direction after the last sample
};

class ShoveDetector : public GameTest, public ::testing::WithParamInterface<DetectorCase> {};

TEST_P(ShoveDetector, ShovesOnlyOnAReversalBetweenConsecutiveSamples) {
  const DetectorCase& c = GetParam();
  g.ptLastCursor = c.baseline;
  g.sgLastDir = 0;
  std::vector<bool> shoves;
  for (POINT sample : c.samples) {
    const POINT saved = g.ptLastCursor;
    bout::DetectShove(g, sample);
    EXPECT_EQ(g.ptLastCursor, saved) << "the detector leaves the saved sample alone";
    shoves.push_back(g.vShove);
    g.ptLastCursor = sample;  // the tick's save step
  }
  EXPECT_EQ(shoves, c.shoves);
  EXPECT_EQ(g.sgLastDir, c.lastDir);
}

INSTANTIATE_TEST_SUITE_P(
    Movements, ShoveDetector,
    ::testing::Values(
        DetectorCase{"RightRightLeft", {100, 100}, {{110, 100}, {120, 100}, {115, 100}}, {false, false, true}, -1},
        DetectorCase{"LeftRight", {100, 100}, {{90, 100}, {95, 100}}, {false, true}, +1},
        DetectorCase{"RightUnmovedLeft", {100, 100}, {{110, 100}, {110, 100}, {105, 100}}, {false, false, false}, -1},
        DetectorCase{
            "RightOnlyVerticalLeft", {100, 100}, {{110, 100}, {110, 300}, {105, 300}}, {false, false, false}, -1},
        DetectorCase{"SteadyRight", {100, 100}, {{110, 100}, {120, 100}, {130, 100}}, {false, false, false}, +1},
        DetectorCase{"ReversingEveryTick",
                     {100, 100},
                     {{110, 100}, {100, 100}, {110, 100}, {100, 100}},
                     {false, true, true, true},
                     -1},
        DetectorCase{"NegativeLeftThenRight", {-50, -20}, {{-60, -20}, {-55, -20}}, {false, true}, +1},
        // Compared unsigned, -10 would lie right of 10 and the second step
        // would look like a reversal.
        DetectorCase{"CrossingZeroLeftwards", {10, 0}, {{-10, 0}, {-20, 0}}, {false, false}, -1}),
    ByName());

class ShoveInput : public GameTest {
 protected:
  void SetUp() override { StartWithWrestlersShown(); }
  std::vector<sim::Record> MovesSince(std::size_t mark, const std::string& form) const {
    std::vector<sim::Record> out;
    const auto& h = sim.History();
    for (std::size_t i = mark; i < h.size(); ++i)
      if (h[i].state.name == form && h[i].what == "move") out.push_back(h[i]);
    return out;
  }
};

TEST_F(ShoveInput, FirstTickAfterStartUpNeverShovesWhereverTheCursorIs) {
  for (POINT cursor : {POINT{500, 300}, POINT{-300, -40}, POINT{1023, 767}, POINT{0, 0}}) {
    sim::SimPlatform fresh;
    stage::Game game(fresh);
    StartGame(game);
    stage::StartBout(game);
    const double boyLeft = game.frmPlayer->Left();
    fresh.SetCursor(cursor);
    fresh.ScriptRandom({0.0});  // the bear stays
    bout::Timer2_Timer(game);
    EXPECT_EQ(game.frmPlayer->Left(), boyLeft) << cursor.x << "," << cursor.y;
    EXPECT_EQ(game.ptLastCursor, cursor);
  }
}

TEST_F(ShoveInput, TheTickSamplesTheCursorOnceAtItsStart) {
  // The previous tick moved left; this one's sample reverses to the right.
  g.ptLastCursor = {400, 300};
  g.sgLastDir = -1;
  const std::int64_t t0 = sim.Now();
  sim.SetCursor({420, 310});
  // During the hops the cursor moves on; neither the save step nor the
  // detector may see that.
  sim.CursorAt(t0 + 50, {100, 100});
  sim.ScriptRandom({0.9});  // the bear steps too: the tick lasts 200 ms
  bout::Timer2_Timer(g);
  ASSERT_GE(sim.Now(), t0 + 200);
  EXPECT_EQ(g.ptLastCursor, (POINT{420, 310}));
  EXPECT_EQ(g.sgLastDir, 1);
  EXPECT_FALSE(g.vShove);
}

TEST_F(ShoveInput, MovingAwayAndBackBetweenTwoTicksCountsAsUnmoved) {
  g.ptLastCursor = {400, 300};
  g.sgLastDir = +1;
  const double boyLeft = g.frmPlayer->Left();
  const std::int64_t t0 = sim.Now();
  sim.CursorAt(t0 + 50, {300, 300});  // away to the left: a reversal, if sampled
  sim.CursorAt(t0 + 120, {400, 300});
  sim.RunUntil(t0 + 200);
  sim.ScriptRandom({0.0, 0.0});
  bout::Timer2_Timer(g);
  EXPECT_EQ(g.sgLastDir, 0);
  sim.SetCursor({350, 300});  // the next left move follows a standstill
  bout::Timer2_Timer(g);
  EXPECT_EQ(g.frmPlayer->Left(), boyLeft);
}

TEST_F(ShoveInput, HopRaisesTheWindowTwoPixelsFor100MsAndPutsItBackAtTheSameLeft) {
  for (double tpp : {15.0, 12.0}) {
    plat::ScreenInfo screen = sim::DefaultScreen();
    screen.twipsPerPixelX = screen.twipsPerPixelY = tpp;
    sim.SetScreen(screen);
    plat::Form& boy = *g.frmPlayer;
    const std::int32_t left = plat::RoundEven(boy.Left());
    const std::int64_t t0 = sim.Now();
    // Seen by the pump before the sleep, and by the one after it.
    double topInFirstPump = 0, topInSecondPump = 0;
    sim.At(t0, [&] { topInFirstPump = boy.Top(); });
    sim.At(t0 + 50, [&] { topInSecondPump = boy.Top(); });
    const std::size_t mark = sim.History().size();
    bout::HopWrestler(g, boy, left);

    const auto moves = MovesSince(mark, "frmPlayer");
    ASSERT_EQ(moves.size(), 2u) << tpp;
    EXPECT_EQ(moves[0].timeMs, t0);
    EXPECT_EQ(moves[0].state.left, left);
    EXPECT_EQ(moves[0].state.top, g.nGroundTop - 2 * tpp);
    EXPECT_EQ(moves[1].timeMs, t0 + 100);
    EXPECT_EQ(moves[1].state.left, left);
    EXPECT_EQ(moves[1].state.top, g.nGroundTop);
    EXPECT_EQ(topInFirstPump, g.nGroundTop - 2 * tpp);
    EXPECT_EQ(topInSecondPump, g.nGroundTop);
    EXPECT_EQ(sim.Now(), t0 + 100);
  }
}

TEST_F(ShoveInput, ReversalAcrossABoutBoundaryShoves) {
  // The last tick of a bout moves the cursor left...
  g.ptLastCursor = {500, 300};
  sim.SetCursor({480, 300});
  sim.ScriptRandom({0.0});
  bout::Timer2_Timer(g);
  ASSERT_EQ(g.sgLastDir, -1);
  stage::EndBout(g, bout::Winner::Com);  // sets up the next bout
  ASSERT_EQ(g.sMatchState, stage::MatchState::Wait);
  // ...and the first tick of the next bout moves it right.
  stage::StartSequence(g);
  const double boyLeft = g.frmPlayer->Left();
  sim.SetCursor({490, 300});
  sim.ScriptRandom({0.0});
  sim.RunFor(200);
  EXPECT_EQ(g.frmPlayer->Left(), boyLeft + 15);
}

// A tick that takes as long as the interval pumps messages just when the
// next tick falls due.
struct NestedCase {
  const char* name;
  bool grapple;
};

class NestedTicks : public ShoveInput, public ::testing::WithParamInterface<NestedCase> {};

TEST_P(NestedTicks, TickArrivingDuringARunningTicksPumpIsDropped) {
  const bool grapple = GetParam().grapple;
  plat::Timer& timer = grapple ? *g.FrmBase.Timer1 : *g.FrmBase.Timer2;
  g.ptLastCursor = {500, 300};
  g.sgLastDir = -1;
  sim.SetCursor({520, 300});  // the boy shoves and hops
  sim.ScriptRandom({0.99});   // the bear steps or shoves and hops
  const std::int64_t t0 = sim.Now();
  const int draws = sim.RandomDraws();
  timer.SetEnabled(true);
  int nested = 0;
  const bool& running = grapple ? g.inTimer1 : g.inTimer2;
  auto tick = timer.Tick;
  timer.Tick = [&, tick] {
    if (running) ++nested;
    tick();
  };
  sim.RunUntil(t0 + 200);  // the first tick runs until t0 + 400
  ASSERT_EQ(nested, 1) << "a tick fell due inside the running one";
  EXPECT_EQ(sim.RandomDraws() - draws, 1) << "the nested tick ran";
  EXPECT_FALSE(running);
  EXPECT_EQ(sim.Now(), t0 + 400);
}

TEST_P(NestedTicks, GuardIsReleasedWhenTheProgramEndsInsideATick) {
  const bool grapple = GetParam().grapple;
  g.ptLastCursor = {500, 300};
  g.sgLastDir = -1;
  sim.SetCursor({520, 300});
  sim.At(sim.Now(), [&] { sim.End(0); });  // runs in the boy's hop
  if (grapple) {
    EXPECT_THROW(bout::Timer1_Timer(g), sim::ProgramEnded);
  } else {
    EXPECT_THROW(bout::Timer2_Timer(g), sim::ProgramEnded);
  }
  EXPECT_FALSE(g.inTimer1);
  EXPECT_FALSE(g.inTimer2);
}

INSTANTIATE_TEST_SUITE_P(Timers, NestedTicks,
                         ::testing::Values(NestedCase{"Approach", false}, NestedCase{"Grapple", true}), ByName());

}  // namespace
