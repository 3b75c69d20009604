// The confetti class on the simulated desktop: spawning, the sway, the fall,
// the wrap, the flake shapes, the pile and the region discipline.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "confetti/frm_rgn_common.h"
#include "confetti/rgn_snow.h"
#include "platform/numbers.h"
#include "platform/sim/sim_platform.h"

namespace confetti {

// White-box access to the object's private state.
struct RGNSnowProbe {
  // Returns the live vector, so a test can place a flake and watch the object's next move act on
  // it.
  static std::vector<SnowFlake>& Flakes(cRGNSnow& s) { return s.Flakes_; }
  static plat::RECT FlakeRect(float x, float y, std::int32_t size, double tppx, double tppy) {
    return cRGNSnow::FlakeRect(x, y, size, tppx, tppy);
  }
  // In twips, like the flakes' coordinates: 3000 for the area used here.
  static std::int32_t W(const cRGNSnow& s) { return s.nAreaWidth; }
  static std::int32_t H(const cRGNSnow& s) { return s.nAreaHeight; }
  // The pile's region is separate from its window, which exists from the start when a pile is
  // asked for.
  static bool PileExists(const cRGNSnow& s) { return s.hPileRgn != 0; }
};

namespace {

using plat::RECT;
using plat::Region;

constexpr plat::COLORREF kRed = plat::RGB(255, 0, 0);
// The area: 200 × 100 pixels at 15 twips per pixel.
constexpr double kX = 1500, kY = 1500, kW = 3000, kH = 1500;
// A phase whose cosine is so close to zero that the sway vanishes in a
// single float at any |x| above a hundred twips or so.
const float kQuarterTurn = float(std::numbers::pi / 2);

// Runs one confetti object on a simulated platform. Tests either script the random numbers or
// write the flakes' fields directly, then call a move and compare the windows' regions, the
// history and the count of live regions.
class ConfettiTest : public ::testing::Test {
 protected:
  // A positive size or speed applies to all flakes; a negative one makes each flake draw its own,
  // from zero to below the magnitude.
  void Init(std::int32_t count, double size, double speed, bool round = false, bool pile = false) {
    snow.RGNSnowInit(kX, kY, kW, kH, count, kRed, size, speed, round, pile);
  }
  std::vector<SnowFlake>& Flakes() { return RGNSnowProbe::Flakes(snow); }
  std::int32_t W() const { return RGNSnowProbe::W(snow); }
  std::int32_t H() const { return RGNSnowProbe::H(snow); }

  // A flake that keeps its x (no sway) and its sway state for a move.
  static void Still(SnowFlake& f, float x, float y) {
    // With no step the phase stays equal to its limit, and only a phase beyond the limit is
    // redrawn. The move still draws an amplitude, which the near-zero cosine cancels, and still
    // adds the flake's speed to y.
    f.sgStep = 0;
    f.sgPhase = kQuarterTurn;
    f.sgLimit = kQuarterTurn;
    f.sgX = x;
    f.sgY = y;
  }

  // Null both when there is no window and when the window has not been given a region; the tests
  // rely on the second meaning too.
  const Region* FlakeRegion() const {
    return snow.FlakeWindow() ? sim.WindowRegion(snow.FlakeWindow()->hwnd()) : nullptr;
  }
  const Region* PileRegion() const { return snow.PileWindow() ? sim.WindowRegion(snow.PileWindow()->hwnd()) : nullptr; }
  // Works out the pixels for a flake where it stands now, at the simulated 15 twips per pixel.
  // Call it after a move to compare with that move's result.
  Region ShapeOf(const SnowFlake& f, bool round = false) const {
    const RECT rc = RGNSnowProbe::FlakeRect(f.sgX, f.sgY, f.nFlakeSize, 15, 15);
    return round ? Region::FromEllipse(rc) : Region::FromRect(rc);
  }
  // Both windows go by the same form name, so the records are told apart by the window handle.
  // Once the flake window is gone the count is 0.
  int RegionRecords(const std::string& what = "region") const {
    int n = 0;
    for (const sim::Record& r : sim.HistoryOf("frmRGNCommon"))
      if (r.what == what && snow.FlakeWindow() && r.state.hwnd == snow.FlakeWindow()->hwnd()) ++n;
    return n;
  }
  // A region that is alive without belonging to a window has been neither handed over nor deleted.
  void ExpectNoRegionAdrift() const { EXPECT_EQ(sim.LiveRegionCount(), sim.WindowOwnedRegionCount()); }

  // Declared before the confetti object, so it is destroyed after it and is still there when the
  // object closes its windows.
  sim::SimPlatform sim;
  cRGNSnow snow{sim};
};

// --- the window ---------------------------------------------------------

// What the confetti's windows are, as the platform was asked to make them:
// borderless, of one colour, and passing every click to what lies beneath,
// so a flake over the message box never swallows the click that ends the
// celebration.
TEST_F(ConfettiTest, ItsWindowsAreBorderlessOfOneColourAndLetClicksThrough) {
  Init(30, -5, -12, false, true);
  const auto states = sim.States("frmRGNCommon");
  ASSERT_EQ(states.size(), 2u);  // the flakes' and the pile's
  for (const sim::WindowState* w : states) {
    EXPECT_EQ(w->caption, "Form2");
    EXPECT_EQ(w->border, plat::Border::None);
    EXPECT_EQ(w->backColor, kRed);
    EXPECT_EQ(w->icon, nullptr);
    EXPECT_TRUE(w->clickThrough);
  }
}

TEST_F(ConfettiTest, InitCreatesHiddenPlacedWindowsInTheColour) {
  for (bool pile : {false, true}) {
    SCOPED_TRACE(pile);
    // The list can still hold the closed windows of the pass before, so only the entries from this
    // index on belong to the current one.
    const std::size_t before = sim.States("frmRGNCommon").size();
    Init(30, -5, -12, false, pile);
    const auto states = sim.States("frmRGNCommon");
    ASSERT_EQ(states.size() - before, pile ? 2u : 1u);
    for (std::size_t i = before; i < states.size(); ++i) {
      EXPECT_TRUE(states[i]->loaded);
      EXPECT_FALSE(states[i]->visible);
      EXPECT_EQ(states[i]->backColor, kRed);
      EXPECT_DOUBLE_EQ(states[i]->left, kX);
      EXPECT_DOUBLE_EQ(states[i]->top, kY);
      EXPECT_DOUBLE_EQ(states[i]->width, kW);
      EXPECT_DOUBLE_EQ(states[i]->height, kH);
    }
    // The area is measured from the window as it came out, not from the numbers asked for.
    EXPECT_EQ(W(), plat::RoundEven(snow.FlakeWindow()->Width()));
    EXPECT_EQ(H(), plat::RoundEven(snow.FlakeWindow()->Height()));
    EXPECT_EQ(snow.PileWindow() != nullptr, pile);
    // The pile's window is made in advance, but there is no pile until a flake has passed the
    // bottom.
    EXPECT_FALSE(RGNSnowProbe::PileExists(snow));
    snow.RGNSnowEnd();
  }
}

TEST_F(ConfettiTest, InitSeedsTheGenerator) {
  Init(3, 1, 1);
  EXPECT_EQ(sim.RandomizeCalls(), 1);
}

// --- spawning -------------------------------------------------------------

TEST_F(ConfettiTest, SpawnDrawsPositionAndSwayInOrder) {
  // The draws scale to the area and lose their fraction: 0.9999 × 3000 = 2999.7 gives x 2999, and
  // 0.25 × 1500 gives y -375. y is zero or negative, so a flake begins at or above the top edge
  // and falls into view.
  struct Case {
    std::vector<double> r;  // x, y, step, limit, phase
    float x, y, step, limit, phase;
  };
  const Case cases[] = {
      {{0, 0, 0, 0, 0}, 0, 0, 0, 18, 18},
      {{0.9999, 0.9999, 0.9999, 0.9999, 0.9999}, 2999, -1499, 0.099f, 53, 36},
      {{0.5, 0.25, 0.123, 0.5, 0.5}, 1500, -375, 0.012f, 36, 27},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.r[0]);
    // The script has to be in place before Init, because the flakes spawn inside it.
    sim.ScriptRandom(c.r);
    const int before = sim.RandomDraws();
    Init(1, 3, 10);
    EXPECT_EQ(sim.RandomDraws() - before, 5) << "a fixed size and speed draw nothing";
    const SnowFlake& f = snow.Flakes().at(0);
    EXPECT_EQ(f.sgX, c.x);
    EXPECT_EQ(f.sgY, c.y);
    EXPECT_FLOAT_EQ(f.sgStep, c.step);
    EXPECT_EQ(f.sgLimit, c.limit);
    EXPECT_EQ(f.sgPhase, c.phase);
    snow.RGNSnowEnd();
  }
}

TEST_F(ConfettiTest, SizeAndSpeedComeFromTheParameters) {
  // A negative parameter is multiplied by the draw and cut to a whole number: 5 × 0.99 = 4.95
  // gives size 4. The fraction of the parameter counts: 12.5 × 0.9999 = 12.49875 gives speed 12,
  // where a magnitude of 12 would have given 11.
  struct Case {
    double nSize, nSpeed;
    std::vector<double> r;  // after the five spawn draws: size, then speed
    std::int32_t size;
    float speed;
  };
  const Case cases[] = {
      {3, 12, {}, 3, 12},
      {2.5, 7.5, {}, 2, 7.5f},  // size rounds half to even; speed is a single
      {3.5, 0, {}, 4, 0},
      {-5, -12, {0.99, 0.5}, 4, 6},  // the size draws before the speed
      {-5, -12, {0.5, 0.99}, 2, 11},
      {-1, 4, {0.99}, 0, 4},
      {-12, -5, {0, 0}, 0, 0},
      {3, -12.5, {0.9999}, 3, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nSize << " " << c.nSpeed);
    // These five values are used up by the position and the sway, so the case's own values reach
    // the size and the speed.
    std::vector<double> r{0.1, 0.1, 0.1, 0.1, 0.1};
    r.insert(r.end(), c.r.begin(), c.r.end());
    sim.ScriptRandom(r);
    Init(1, c.nSize, c.nSpeed);
    EXPECT_EQ(snow.Flakes().at(0).nFlakeSize, c.size);
    EXPECT_EQ(snow.Flakes().at(0).sgFlakeSpeed, c.speed);
    snow.RGNSnowEnd();
  }
}

TEST_F(ConfettiTest, RandomSizesSpanZeroToBelowTheMagnitude) {
  Init(400, -5, -12);
  // One counter for each possible value, 0 to 4 and 0 to 11. The range checks in the loop are
  // assertions because the values then serve as indices. With 400 flakes each counter must end
  // above zero.
  std::vector<int> seenSize(5), seenSpeed(12);
  for (const SnowFlake& f : snow.Flakes()) {
    ASSERT_GE(f.nFlakeSize, 0);
    ASSERT_LE(f.nFlakeSize, 4);
    ASSERT_GE(f.sgFlakeSpeed, 0);
    ASSERT_LE(f.sgFlakeSpeed, 11);
    ASSERT_EQ(f.sgFlakeSpeed, std::floor(f.sgFlakeSpeed));
    ++seenSize[std::size_t(f.nFlakeSize)];
    ++seenSpeed[std::size_t(f.sgFlakeSpeed)];
    EXPECT_GE(f.sgX, 0);
    EXPECT_LT(f.sgX, W());
    EXPECT_LE(f.sgY, 0);
    EXPECT_GT(f.sgY, -H());
  }
  for (int n : seenSize) EXPECT_GT(n, 0);
  for (int n : seenSpeed) EXPECT_GT(n, 0);
}

TEST_F(ConfettiTest, FlakeCountIsTheParameterAndNegativeMeansNone) {
  const std::pair<std::int32_t, std::size_t> cases[] = {{30, 30}, {1, 1}, {0, 0}, {-3, 0}};
  for (auto [count, flakes] : cases) {
    SCOPED_TRACE(count);
    Init(count, 2, 5);
    EXPECT_EQ(snow.Flakes().size(), flakes);
    // With no flakes a move must also leave no region behind.
    snow.RGNSnowMove();
    ExpectNoRegionAdrift();
    snow.RGNSnowEnd();
  }
}

TEST_F(ConfettiTest, NoFlakesMeansWindowsThatNeverShow) {
  for (bool pile : {false, true}) {
    Init(0, 2, 5, false, pile);
    // Taken after Init, whose own window records are expected; from here on not one may be added.
    const std::size_t records = sim.History().size();
    for (int i = 0; i < 20; ++i) snow.RGNSnowMove();
    EXPECT_FALSE(snow.FlakeWindow()->Visible());
    EXPECT_EQ(FlakeRegion(), nullptr);
    EXPECT_EQ(sim.History().size(), records) << "moves change nothing";
    snow.RGNSnowEnd();
  }
}

// --- the shape of a flake ------------------------------------------------

TEST(FlakeShape, LeftTopRoundAndRightBottomDivideWhole) {
  // Left is x / tpp rounded, right is x plus size + 1 pixels, rounded to whole twips and then
  // divided without remainder. For x 7.6 and size 0 the left is 0.51, rounded to 1, and the right
  // is 22.6, rounded to 23, over 15 = 1: no width. For x 7.4 the left is 0 and the right is 22
  // over 15 = 1: one column.
  struct Case {
    float x, y;
    std::int32_t size;
    double tppx, tppy;
    RECT rc;
  };
  const Case cases[] = {
      {7.4f, 0, 0, 15, 15, {0, 0, 1, 1}},                                                // covers column 0 only
      {7.6f, 0, 0, 15, 15, {1, 0, 1, 1}},                                                // empty
      {0, 0, 4, 15, 15, {0, 0, 5, 5}},         {37.5f, 37.5f, 0, 15, 15, {2, 2, 3, 3}},  // 2.5 and 52.5 round to even
      {29.5f, 29.5f, 0, 15, 15, {2, 2, 2, 2}},                                           // 44.5 rounds to 44, not 45
      {100, 100, 2, 12, 12, {8, 8, 11, 11}},   {100, 100, 2, 15, 12, {7, 8, 9, 11}},
      {-74, -74, 1, 15, 15, {-5, -5, -2, -2}},  // toward zero: s + 2 high
      {-100, 0, 0, 15, 15, {-7, 0, -5, 1}},    {40, 40, 0, 13.333, 13.333, {3, 3, 4, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " s" << c.size);
    EXPECT_EQ(RGNSnowProbe::FlakeRect(c.x, c.y, c.size, c.tppx, c.tppy), c.rc);
  }
}

TEST_F(ConfettiTest, SizeZeroFlakeShowsOnePixelOrNothingDependingOnWhereItSits) {
  // The sway of a move is set so that it lands the flake at x.
  const double amplitude = 20;  // r = 0
  const float phase = 1.2f;
  const std::pair<double, Region> cases[] = {
      {7.4, Region::FromRect({0, 10, 1, 11})},
      {7.6, Region{}},
  };
  for (const auto& [x, shown] : cases) {
    SCOPED_TRACE(x);
    Init(1, 0, 0);
    SnowFlake& f = Flakes()[0];
    // Starts the flake short of the target by the sway to come: 20 × cos 1.2 is about 7.25, so for
    // 7.4 it starts near 0.15. With no speed, y stays at 150, which is pixel row 10.
    Still(f, float(x - amplitude * std::cos(double(phase))), 150);
    // Must follow Still, which sets both to the quarter turn. Being equal, they cause no redraw,
    // so the one scripted number goes to the amplitude.
    f.sgPhase = f.sgLimit = phase;
    sim.ScriptRandom({0});
    snow.RGNSnowMove();
    EXPECT_NEAR(f.sgX, x, 1e-4);
    // Even a flake that covers no pixel leaves the window with a region, an empty one. A window
    // without a region would show as a full rectangle.
    ASSERT_NE(FlakeRegion(), nullptr);
    EXPECT_EQ(*FlakeRegion(), shown);
    snow.RGNSnowEnd();
  }
}

TEST_F(ConfettiTest, FlakeWindowShowsEveryFlakeEveryMove) {
  for (bool round : {false, true}) {
    SCOPED_TRACE(round);
    Init(30, -5, -60, round);
    for (int move = 0; move < 100; ++move) {
      snow.RGNSnowMove();
      // Built again from the flakes' positions after the move, so it includes those that wrapped
      // or spawned again during it. There is no pile here to take flakes away.
      Region expected;
      for (const SnowFlake& f : snow.Flakes()) expected = Region::Combine(expected, ShapeOf(f, round), plat::RGN_OR);
      ASSERT_NE(FlakeRegion(), nullptr);
      ASSERT_EQ(*FlakeRegion(), expected) << "move " << move;
      ASSERT_TRUE(snow.FlakeWindow()->Visible());
    }
    EXPECT_EQ(snow.Flakes().size(), 30u);
    EXPECT_EQ(RegionRecords(), 100) << "one region per move, never flake by flake";
    snow.RGNSnowEnd();
  }
}

// --- the sway, the fall and the wrap -------------------------------------

TEST_F(ConfettiTest, SwayIsDrawnAnewOnlyWhenThePhasePassesItsLimit) {
  // The phase moves on by the step and is then compared with the limit. 20.75 + 0.25 is exactly 21
  // and stays; 20.76 + 0.25 passes it, and step, limit and phase are drawn in that order before
  // the amplitude. A newly drawn phase is used as it is, without the step added.
  struct Case {
    float step, phase, limit;
    std::vector<double> r;  // the redraw (if any), then the amplitude
    float newStep, newLimit, newPhase;
    double amplitude;
  };
  const Case cases[] = {
      {0.25f, 20.75f, 21, {0}, 0.25f, 21, 21, 20},  // exactly at the limit
      {0.25f, 20.76f, 21, {0, 0, 0, 0.5}, 0.003f, 18, 18, 35},
      {0.5f, 30, 21, {0.9999, 0.9999, 0.9999, 0.9999}, 0.0129f, 53, 36, 49},
      {0.001f, 10, 21, {0.5}, 0.001f, 21, 10.001f, 35},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    Init(1, 0, 0);
    SnowFlake& f = Flakes()[0];
    f.sgStep = c.step;
    f.sgPhase = c.phase;
    f.sgLimit = c.limit;
    f.sgX = 1000;
    sim.ScriptRandom(c.r);
    const int before = sim.RandomDraws();
    snow.RGNSnowMove();
    EXPECT_EQ(sim.RandomDraws() - before, int(c.r.size()));
    EXPECT_FLOAT_EQ(f.sgStep, c.newStep);
    EXPECT_EQ(f.sgLimit, c.newLimit);
    EXPECT_FLOAT_EQ(f.sgPhase, c.newPhase);
    // The offset uses the phase after this move's step or redraw, and is added to the old x, so
    // the sway builds up from move to move.
    EXPECT_NEAR(f.sgX, 1000 + c.amplitude * std::cos(double(c.newPhase)), 1e-3);
    snow.RGNSnowEnd();
  }
}

TEST_F(ConfettiTest, FlakeFallsByItsSpeedAndRespawnsOnlyBeyondTheBottom) {
  struct Case {
    double below;  // start this far above H - speed
    bool respawns;
  };
  for (const Case c : {Case{0, false}, Case{-0.5, true}, Case{1, false}}) {
    SCOPED_TRACE(c.below);
    Init(1, 2, 10);
    SnowFlake& f = Flakes()[0];
    // The speed of 10 brings the flake to H minus the offset. Exactly at H it stays; half a twip
    // beyond, it spawns again.
    Still(f, 1000, float(H() - 10 - c.below));
    const int before = sim.RandomDraws();
    snow.RGNSnowMove();
    // One draw is the amplitude, which each move takes; a respawn adds the five for position and
    // sway. Size and speed are not drawn again.
    EXPECT_EQ(sim.RandomDraws() - before, c.respawns ? 6 : 1);
    if (c.respawns) {
      EXPECT_LE(f.sgY, 0);
    } else {
      EXPECT_EQ(f.sgY, float(H() - c.below));
    }
    EXPECT_EQ(f.nFlakeSize, 2) << "size stays for the flake's life";
    EXPECT_EQ(f.sgFlakeSpeed, 10);
    snow.RGNSnowEnd();
  }
}

TEST_F(ConfettiTest, NoSpeedMeansNoFlakeEverFalls) {
  Init(30, 3, 0);
  std::vector<float> start;
  for (const SnowFlake& f : snow.Flakes()) start.push_back(f.sgY);
  // Flakes start at or above the top edge, so without speed they stay there and never reach the
  // respawn.
  for (int i = 0; i < 200; ++i) snow.RGNSnowMove();
  for (std::size_t i = 0; i < start.size(); ++i) {
    EXPECT_EQ(snow.Flakes()[i].sgY, start[i]);
    EXPECT_LE(snow.Flakes()[i].sgY, 0);
  }
}

TEST_F(ConfettiTest, FlakesWrapAcrossTheMarginBeyondTheSides) {
  Init(1, 0, 0);
  // The margin is 100 twips beyond either side, so the right-hand limit is 3100. A flake exactly
  // on a limit stays, and one past it appears on the opposite limit, not at the edge of the area.
  const float right = float(W() + 100);
  const std::pair<float, float> cases[] = {
      {right, right}, {right + 0.5f, -100}, {-100, -100}, {-100.5f, right}, {1200, 1200},
  };
  for (auto [from, to] : cases) {
    SCOPED_TRACE(from);
    Still(Flakes()[0], from, 150);
    snow.RGNSnowMove();
    EXPECT_FLOAT_EQ(snow.Flakes()[0].sgX, to);
  }
}

// --- the pile ------------------------------------------------------------

TEST_F(ConfettiTest, FirstFlakePastTheBottomStartsThePileAndCatchesNothing) {
  Init(2, 4, 10, false, true);
  SnowFlake& a = Flakes()[0];
  SnowFlake& b = Flakes()[1];
  Still(a, 1500, float(H() - 10 + 1));          // passes the bottom in this move
  Still(b, 1500, float(H() - 20));              // lands on the new pile's place
  sim.ScriptRandom({0.1, 0.1, 0.1, 0.1, 0.1});  // a's respawn
  snow.RGNSnowMove();

  // The flake has already spawned again when it is copied, so only its size is still of use; the
  // position is filled in by hand.
  SnowFlake settled = a;
  settled.sgX = 1500;
  // The flake settles at H less its speed, here 1490: neither the 1491 it came from nor the 1501
  // it reached.
  settled.sgY = float(H() - 10);
  ASSERT_NE(PileRegion(), nullptr);
  EXPECT_EQ(*PileRegion(), ShapeOf(settled));
  EXPECT_EQ(PileRegion()->Bounds().top, plat::RoundEven((H() - 10) / 15.0));
  EXPECT_TRUE(snow.PileWindow()->Visible());
  std::vector<std::string> pileChanges;
  for (const sim::Record& r : sim.HistoryOf("frmRGNCommon"))
    if (r.state.hwnd == snow.PileWindow()->hwnd()) pileChanges.push_back(r.what);
  ASSERT_GE(pileChanges.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(pileChanges.end() - 2, pileChanges.end()),
            (std::vector<std::string>{"region", "show"}))
      << "shown once it holds the pile";
  EXPECT_LE(a.sgY, 0) << "the settled flake spawns again";
  EXPECT_EQ(b.sgY, float(H() - 10)) << "no flake is caught in the move that starts the pile";
  ASSERT_NE(FlakeRegion(), nullptr);
  // Nothing of b's shape is left once the shown region is taken away, so b is drawn in full.
  EXPECT_EQ(Region::Combine(ShapeOf(b), *FlakeRegion(), plat::RGN_DIFF), Region{});
  ExpectNoRegionAdrift();

  // Next move the pile window holds the pile, and b, still on it, sticks.
  Still(a, 300, -600);
  // Worked out before the move, because b will have spawned again after it. b goes from 1490 to
  // 1500, which is H but not beyond it, so it is the pile that stops it and not the bottom.
  const Region bShape = [&] {
    SnowFlake moved = b;
    moved.sgY += 10;
    return ShapeOf(moved);
  }();
  snow.RGNSnowMove();
  EXPECT_LE(b.sgY, 0) << "a caught flake spawns again in the same move";
  EXPECT_EQ(*PileRegion(), Region::Combine(ShapeOf(settled), bShape, plat::RGN_OR));
  EXPECT_EQ(Region::Combine(bShape, *FlakeRegion(), plat::RGN_AND), Region{}) << "it is not falling too";
  ExpectNoRegionAdrift();
}

TEST_F(ConfettiTest, OnlyThePileAsItStoodAtTheStartOfTheMoveCatches) {
  Init(3, 4, 10, false, true);
  SnowFlake& a = Flakes()[0];
  SnowFlake& b = Flakes()[1];
  SnowFlake& c = Flakes()[2];
  // H - 5 + 10 passes the bottom, while the other two flakes are still far above the area.
  Still(a, 300, float(H() - 5));  // starts the pile at the left
  Still(b, 2000, -600);
  Still(c, 2400, -600);
  snow.RGNSnowMove();
  // A copy, since the window's region is replaced as the pile grows.
  const Region first = *PileRegion();

  // b joins the pile at the right this move; c, already lying there, is not
  // caught by b's fresh shape.
  Still(a, 1000, -600);
  Still(b, 2000, float(H() - 5));
  // Arrives at H - 10, the height at which b settles in the same move, so their shapes overlap at
  // x 2000. The first pile lies around x 300 and cannot catch it.
  Still(c, 2000, float(H() - 20));
  snow.RGNSnowMove();
  EXPECT_EQ(c.sgY, float(H() - 10));
  EXPECT_EQ(Region::Combine(first, *PileRegion(), plat::RGN_DIFF), Region{}) << "the pile never shrinks";
  EXPECT_NE(*PileRegion(), first);

  // c goes to exactly H, which alone would not make it spawn again; b's shape, now part of the
  // pile at the start of the move, does.
  snow.RGNSnowMove();
  EXPECT_LE(c.sgY, 0) << "next move it is";
}

TEST_F(ConfettiTest, NoPileModeRespawnsWithoutPiling) {
  Init(1, 4, 10, false, false);
  Still(Flakes()[0], 1500, float(H() - 5));
  snow.RGNSnowMove();
  EXPECT_EQ(snow.PileWindow(), nullptr);
  EXPECT_FALSE(RGNSnowProbe::PileExists(snow));
  EXPECT_LE(snow.Flakes()[0].sgY, 0);
}

// --- region discipline and the end ---------------------------------------

class ConfettiModes : public ConfettiTest, public ::testing::WithParamInterface<std::tuple<bool, bool>> {};

TEST_P(ConfettiModes, EveryRegionAMoveMakesIsHandedOverOrDeleted) {
  const auto [round, pile] = GetParam();
  const int start = sim.LiveRegionCount();
  Init(30, -5, -60, round, pile);
  // Starts empty, so the first comparison holds for any pile and each later one compares with the
  // move before.
  Region lastPile;
  for (int move = 0; move < 300; ++move) {
    snow.RGNSnowMove();
    ASSERT_EQ(sim.LiveRegionCount(), sim.WindowOwnedRegionCount()) << "move " << move;
    // A window owns one region at a time. The flakes' window has its own from the first move, the
    // pile's only once a flake has settled.
    ASSERT_EQ(sim.WindowOwnedRegionCount(), (pile && PileRegion()) ? 2 : 1);
    if (pile && PileRegion()) {
      ASSERT_EQ(Region::Combine(lastPile, *PileRegion(), plat::RGN_DIFF), Region{}) << "the pile never shrinks";
      lastPile = *PileRegion();
    }
  }
  if (pile) {
    EXPECT_FALSE(lastPile.Empty());
  }
  snow.RGNSnowEnd();
  // Back to the starting count: ending also frees the regions the windows still owned.
  EXPECT_EQ(sim.LiveRegionCount(), start);
}

// Two booleans combined give four runs: square or round flakes, each with and without a pile.
INSTANTIATE_TEST_SUITE_P(SquareRoundPile, ConfettiModes, ::testing::Combine(::testing::Bool(), ::testing::Bool()));

TEST_F(ConfettiTest, EndClosesTheWindowsAndIsHarmlessTwice) {
  const int start = sim.LiveRegionCount();
  Init(30, -5, -60, true, true);
  for (int i = 0; i < 100; ++i) snow.RGNSnowMove();
  snow.RGNSnowEnd();
  // Closed windows stay in the simulation's list, so their state can still be asked for.
  for (const sim::WindowState* s : sim.States("frmRGNCommon")) EXPECT_FALSE(s->loaded);
  EXPECT_EQ(snow.FlakeWindow(), nullptr);
  EXPECT_EQ(snow.PileWindow(), nullptr);
  EXPECT_EQ(sim.LiveRegionCount(), start);

  const std::size_t records = sim.History().size();
  snow.RGNSnowEnd();
  // Counted after both calls to end, so that the difference of two below belongs to the two moves
  // alone.
  const int pumps = sim.PumpCalls();
  snow.RGNSnowMove();
  snow.RGNSnowMove();
  EXPECT_EQ(sim.History().size(), records) << "nothing on screen changes";
  EXPECT_EQ(sim.LiveRegionCount(), start);
  EXPECT_EQ(sim.PumpCalls(), pumps + 2) << "a move still pumps";
}

TEST_F(ConfettiTest, DestroyingTheObjectEndsIt) {
  const int start = sim.LiveRegionCount();
  {
    // A second object in its own scope; leaving the scope without a call to RGNSnowEnd makes the
    // destructor do the closing.
    cRGNSnow local(sim);
    local.RGNSnowInit(kX, kY, kW, kH, 30, kRed, -5, -60, false, true);
    for (int i = 0; i < 100; ++i) local.RGNSnowMove();
  }
  for (const sim::WindowState* s : sim.States("frmRGNCommon")) EXPECT_FALSE(s->loaded);
  EXPECT_EQ(sim.LiveRegionCount(), start);
}

TEST_F(ConfettiTest, PlacingTheAreaMovesBothWindowsAndKeepsEveryFlakeInIt) {
  Init(30, -5, -60, true, true);
  for (int i = 0; i < 80; ++i) snow.RGNSnowMove();
  // The pile has to exist by now, since its region is dereferenced on the next line.
  ASSERT_TRUE(RGNSnowProbe::PileExists(snow));
  const Region flakes = *FlakeRegion(), pile = *PileRegion();
  // A copy of the flakes, unlike the reference taken after the placing, so the two can differ.
  const auto before = Flakes();
  const std::int32_t w = W(), h = H();
  const int pumps = sim.PumpCalls(), draws = sim.RandomDraws(), live = sim.LiveRegionCount();

  // 300 pixels to the right and 50 up at 15 twips per pixel. Regions count from the window's
  // corner and flakes from the area's, so moving the windows carries both along without any change
  // to them.
  snow.RGNSnowPlace(kX + 4500, kY - 750);
  for (const plat::Form* f : {snow.FlakeWindow(), snow.PileWindow()}) {
    EXPECT_EQ(f->Left(), kX + 4500);
    EXPECT_EQ(f->Top(), kY - 750);
    EXPECT_EQ(f->Width(), kW);
    EXPECT_EQ(f->Height(), kH);
    EXPECT_TRUE(f->Visible());
  }
  // The flakes and the pile lie where they were in the area.
  EXPECT_EQ(*FlakeRegion(), flakes);
  EXPECT_EQ(*PileRegion(), pile);
  const auto& after = Flakes();
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].sgX, before[i].sgX) << i;
    EXPECT_EQ(after[i].sgY, before[i].sgY) << i;
  }
  EXPECT_EQ(W(), w);
  EXPECT_EQ(H(), h);
  EXPECT_EQ(sim.PumpCalls(), pumps) << "placing does not pump";
  EXPECT_EQ(sim.RandomDraws(), draws);
  EXPECT_EQ(sim.LiveRegionCount(), live);
  snow.RGNSnowMove();
  EXPECT_EQ(snow.FlakeWindow()->Left(), kX + 4500) << "the next move stays in the placed area";
}

TEST_F(ConfettiTest, PlacingBeforeInitOrAfterEndChangesNothing) {
  snow.RGNSnowPlace(100, 100);
  EXPECT_TRUE(sim.History().empty());
  Init(5, 2, 30);
  snow.RGNSnowEnd();
  // Init and the end leave records of their own, so the count is taken after them.
  const std::size_t records = sim.History().size();
  snow.RGNSnowPlace(100, 100);
  EXPECT_EQ(sim.History().size(), records);
}

TEST_F(ConfettiTest, FreshObjectOnlyPumps) {
  const int pumps = sim.PumpCalls();
  snow.RGNSnowMove();
  snow.RGNSnowEnd();
  // The single pump comes from the move; ending an object that was never started does not pump.
  EXPECT_EQ(sim.PumpCalls(), pumps + 1);
  EXPECT_TRUE(sim.History().empty());
  EXPECT_EQ(sim.LiveRegionCount(), 0);
}

TEST_F(ConfettiTest, MovePumpsLastSoAHandlerMayEndTheObject) {
  Init(30, -5, -60, false, true);
  for (int i = 0; i < 50; ++i) snow.RGNSnowMove();
  bool ran = false;
  // Due at once, so the handler runs in the pump at the end of the next move, while RGNSnowMove is
  // still on the stack. A move that used its windows or flakes after pumping would find them gone.
  sim.At(sim.Now(), [&] {
    ran = true;
    // The 50 moves before and the one in progress. It has to be counted before the object ends,
    // because the count needs the window's handle.
    EXPECT_EQ(RegionRecords(), 51) << "the move's regions are set before the pump";
    snow.RGNSnowEnd();
  });
  snow.RGNSnowMove();
  EXPECT_TRUE(ran);
  EXPECT_EQ(sim.LiveRegionCount(), 0);
  snow.RGNSnowMove();
  EXPECT_EQ(sim.LiveRegionCount(), 0);
}

TEST_F(ConfettiTest, RefusedShapeLeaksNothingAndTheMoveGoesOn) {
  Init(30, -5, -60, false, true);
  // Puts the flake where its own random speed takes it one twip past the bottom, whatever that
  // speed is.
  Still(Flakes()[0], 1500, float(double(H()) - snow.Flakes()[0].sgFlakeSpeed + 1));  // starts a pile
  sim.RefuseShapes(true);
  std::vector<float> ys;
  for (const SnowFlake& f : snow.Flakes()) ys.push_back(f.sgY);
  snow.RGNSnowMove();
  // No window took a region, so each one the move created must have been deleted by the object
  // itself.
  EXPECT_EQ(sim.LiveRegionCount(), 0);
  EXPECT_FALSE(snow.FlakeWindow()->Visible()) << "never shown as a solid block";
  EXPECT_FALSE(snow.PileWindow()->Visible());
  int moved = 0;
  // A flake that drew speed 0 keeps its y, so the test asks for more than 20 of the 30 and not for
  // all.
  for (std::size_t i = 0; i < ys.size(); ++i) moved += snow.Flakes()[i].sgY != ys[i];
  EXPECT_GT(moved, 20) << "every flake still moves";

  sim.RefuseShapes(false);
  for (int i = 0; i < 30; ++i) snow.RGNSnowMove();
  EXPECT_TRUE(snow.FlakeWindow()->Visible());
  ExpectNoRegionAdrift();

  // A window that cannot be updated keeps its previous region.
  const Region flakes = *FlakeRegion();
  // Whether a pile has formed by now depends on the random speeds, so the copy is optional.
  const std::optional<Region> pile = PileRegion() ? std::optional<Region>(*PileRegion()) : std::nullopt;
  sim.RefuseShapes(true);
  snow.RGNSnowMove();
  EXPECT_EQ(*FlakeRegion(), flakes);
  if (pile) {
    EXPECT_EQ(*PileRegion(), *pile);
  }
  EXPECT_TRUE(snow.FlakeWindow()->Visible());
  ExpectNoRegionAdrift();
  sim.RefuseShapes(false);
  snow.RGNSnowEnd();
  EXPECT_EQ(sim.LiveRegionCount(), 0);
}

TEST_F(ConfettiTest, WindowClosedFromOutsideIsSkipped) {
  Init(30, -5, -60, false, false);
  snow.RGNSnowMove();
  // Only one window has this form name because no pile was asked for, so the lookup finds the
  // flakes' window.
  sim.FindForm("frmRGNCommon")->Unload();
  for (int i = 0; i < 5; ++i) snow.RGNSnowMove();
  // The moves after the closing had no window to hand their regions to, and none may be left over.
  EXPECT_EQ(sim.LiveRegionCount(), 0);
  snow.RGNSnowEnd();
  snow.RGNSnowEnd();
  EXPECT_EQ(sim.LiveRegionCount(), 0);
}

}  // namespace
}  // namespace confetti
