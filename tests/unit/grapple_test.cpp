// The grapple: Timer1's tick, its exchange and gauge, the finishing moves,
// the ring-outs, the six endings and the loser's flight.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "bout/bout.h"
#include "game_fixture.h"
#include "platform/numbers.h"

namespace {

using plat::POINT;
using testing_support::ByName;
using testing_support::GameTest;

// Form positions and sizes in these tests are in twips, cursor positions in pixels. Multiplying by
// this turns pixels into twips, so 13 pixels are 195.
constexpr double kTpp = 15;
constexpr char kBoyWins[] = "栗之助の勝ち";
constexpr char kBearWins[] = "熊さんの勝ち";

// Sets up a bout at the point where the grapple begins and lets each test call Timer1_Timer
// itself, one tick at a time. Tests fix the cursor and the random numbers before a tick, then read
// the game state and the simulator's history after it.
class Grapple : public GameTest {
 protected:
  void SetUp() override {
    StartWithWrestlersShown();
    g.FrmMbox.form->Hide();
    // Where the approach leaves them: 13 pixels apart.
    PlaceWrestlers(g.frmPlayer->Left());
    // Enabled by hand because no approach is played here. An ordinary tick must leave it on and an
    // ending must switch it off, and both are checked.
    g.FrmBase.Timer1->SetEnabled(true);
  }

  // The gap runs from left edge to left edge, in twips, not between the facing sides of the
  // windows.
  void PlaceWrestlers(double boyLeft, double gap = 13 * kTpp) {
    g.frmPlayer->Move(boyLeft, g.nGroundTop);
    g.frmCom->Move(boyLeft + gap, g.nGroundTop);
  }
  double RingLeft() const { return g.FrmBase.form->Left(); }
  double RingRight() const { return g.FrmBase.form->Left() + g.FrmBase.form->Width(); }
  // The bear's right edge `px` pixels beyond the ring's right edge.
  void BearBeyondRing(double px) { g.frmCom->Move(RingRight() + px * kTpp - g.frmCom->Width(), g.nGroundTop); }

  // The cursor's next sample: a reversal of the last movement or not, and a
  // vertical movement of dy pixels.
  void NextSample(bool shove, int dy = 0) {
    // Overwrites the detector's whole memory, so the last call before a tick decides. With a
    // shove, the saved direction is -1 and x goes from 500 to 520, a reversal; without one, x
    // stays at 500. The vertical movement is independent: dy -200 puts the cursor at y 200.
    g.ptLastCursor = {500, 400};
    g.sgLastDir = shove ? -1 : 0;
    sim.SetCursor({shove ? 520 : 500, 400 + dy});
  }
  // Gives the random number, not the roll. The roll is the whole part of twelve times it: 0.99
  // gives 11, above the powers used here, and 0.0 gives 0, which exceeds none of them.
  static double BearShoves(bool shoves) { return shoves ? 0.99 : 0.0; }

  // Poses are compared by the address of the picture, so this must ask the game's own store, the
  // one the wrestlers are dressed from.
  const plat::Picture* PoseOf(int pose) { return g.frm_RGN_Picture.pPicture(sim, pose).get(); }
  bool BoutEnded() const { return g.nWins + g.nLosses > 0; }

  // What an ending did, read from the records since `mark` up to the
  // announcement of the winner.
  struct Seen {
    // Stays empty when no winner was announced. Comparing an empty value with a text simply fails
    // the expectation, so tests need no separate check first.
    std::optional<std::string> winnerText;
    std::int64_t announcedAt = -1;
    std::vector<sim::Record> moves;  // both wrestlers
    std::vector<sim::Record> trail;  // both, moves and pictures in order
  };
  // The mark is the history's size taken just before the tick, so set-up moves are left out.
  // Reading stops at the first Label1 record, which keeps whatever the game does after the
  // announcement out of the lists; with no announcement it reads to the end. Records are copied,
  // so the result does not depend on the history staying as it is.
  Seen SeenSince(std::size_t mark) const {
    Seen s;
    const auto& h = sim.History();
    for (std::size_t i = mark; i < h.size(); ++i) {
      const sim::Record& r = h[i];
      // Must come before the filter on the wrestlers' forms below, which would skip the message
      // box and so miss the announcement.
      if (r.state.name == "FrmMbox" && r.what == "label:Label1") {
        s.winnerText = r.state.labelCaptions.at("Label1");
        s.announcedAt = r.timeMs;
        break;
      }
      if (r.state.name != "frmPlayer" && r.state.name != "frmCom") continue;
      if (r.what == "move") s.moves.push_back(r);
      if (r.what == "move" || r.what == "picture") s.trail.push_back(r);
    }
    return s;
  }
  static std::vector<sim::Record> Of(const std::vector<sim::Record>& records, const std::string& form) {
    std::vector<sim::Record> out;
    for (const auto& r : records)
      if (r.state.name == form) out.push_back(r);
    return out;
  }
};

// --- the boy's flick ---------------------------------------------------------

struct FlickCase {
  const char* name;
  int boyStreak;
  int dy;                  // pixels; negative rises
  const char* winnerText;  // null: an ordinary tick
};

class Flick : public Grapple, public ::testing::WithParamInterface<FlickCase> {};

// Both conditions are needed: a streak of at least three and a vertical movement beyond 150 pixels
// either way. At streak 3, 150 is an ordinary tick and 151 wins; at streak 2 even 400 does
// nothing.
TEST_P(Flick, FinishesOnlyAfterThreeAdvancesAndMoreThan150Pixels) {
  const FlickCase& c = GetParam();
  g.nBoyStreak = c.boyStreak;
  NextSample(false, c.dy);
  // Keeps the bear from shoving in the rows where the tick goes on to the exchange.
  sim.ScriptRandom({0.0});
  const POINT before = g.ptLastCursor;
  const std::size_t mark = sim.History().size();
  bout::Timer1_Timer(g);

  if (c.winnerText == nullptr) {
    EXPECT_FALSE(BoutEnded());
    EXPECT_TRUE(g.FrmBase.Timer1->Enabled());
    // An ordinary tick saves the new sample for the next comparison. A finishing tick leaves
    // before that, so the old point must still be there.
    EXPECT_EQ(g.ptLastCursor, (POINT{500, 400 + c.dy}));
  } else {
    EXPECT_EQ(SeenSince(mark).winnerText, c.winnerText);
    EXPECT_EQ(g.ptLastCursor, before);
  }
}

// A throw and a slap-down announce the same text, so these rows prove that the bout ended and who
// won. Which fall is played is checked by the Ending cases.
INSTANTIATE_TEST_SUITE_P(
    Flicks, Flick,
    ::testing::Values(FlickCase{"Rise150", 3, -150, nullptr}, FlickCase{"Rise151Throws", 3, -151, kBoyWins},
                      FlickCase{"Fall150", 3, 150, nullptr}, FlickCase{"Fall151SlapsDown", 3, 151, kBoyWins},
                      FlickCase{"StreakTwoRise", 2, -400, nullptr}, FlickCase{"StreakTwoFall", 2, 400, nullptr},
                      FlickCase{"StreakSevenRise", 7, -151, kBoyWins}),
    ByName());

// --- the bear's finishing roll -----------------------------------------------

struct BearFinishCase {
  const char* name;
  int bearStreak;
  // Used in the order drawn: at a streak of five the finishing roll comes first and the shove roll
  // second; at other streaks the first number is already the shove roll.
  std::vector<double> rolls;
  const char* winnerText;  // null: the tick goes on
  int draws;
  // Checked only where winnerText is null; the value in the winning rows is not read.
  int bearStreakAfter;
};

class BearFinish : public Grapple, public ::testing::WithParamInterface<BearFinishCase> {};

// The finishing roll is the whole part of three times the random number: 0.0 gives 0 and no
// finish, 0.34 gives 1 and a throw, 0.67 gives 2 and a slap-down. After a 0 the same tick still
// draws the shove roll, where 0.99 makes the bear shove and lifts the streak from 5 to 6.
TEST_P(BearFinish, RolledOnlyAtAStreakOfExactlyFive) {
  const BearFinishCase& c = GetParam();
  g.nBearStreak = c.bearStreak;
  NextSample(false);
  sim.ScriptRandom(c.rolls);
  const int draws = sim.RandomDraws();
  const std::size_t mark = sim.History().size();
  bout::Timer1_Timer(g);

  // Counted as a difference, so draws made during set-up do not matter. A finish takes one draw,
  // which shows that the shove roll was never reached.
  EXPECT_EQ(sim.RandomDraws() - draws, c.draws);
  if (c.winnerText == nullptr) {
    EXPECT_FALSE(BoutEnded());
    EXPECT_EQ(g.nBearStreak, c.bearStreakAfter);
  } else {
    EXPECT_EQ(SeenSince(mark).winnerText, c.winnerText);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rolls, BearFinish,
    ::testing::Values(BearFinishCase{"FiveRollZeroGoesOnToTheExchange", 5, {0.0, 0.99}, nullptr, 2, 6},
                      BearFinishCase{"FiveRollOneThrows", 5, {0.34}, kBearWins, 1, 0},
                      BearFinishCase{"FiveRollTwoSlapsDown", 5, {0.67}, kBearWins, 1, 0},
                      // 0.67 would slap down at five; here it is the shove roll.
                      BearFinishCase{"SixCannotFinish", 6, {0.67, 0.0}, nullptr, 1, 7},
                      BearFinishCase{"FourDrawsNoFinishingRoll", 4, {0.67, 0.0}, nullptr, 1, 5}),
    ByName());

// --- a finishing tick stops short ----------------------------------------------

struct ShortCase {
  const char* name;
  int boyStreak, bearStreak;
  int dy;
  double finishRoll;  // for the bear's finish
  int draws;
  const char* winnerText;
};

class FinishingTick : public Grapple, public ::testing::WithParamInterface<ShortCase> {};

// Prepares every later stage of the tick to leave a visible trace, then checks that none did:
// draws for the bear's rolls, the saved cursor and direction for the shove detector, hops for the
// boy's shove, and the landing height for the ring-out.
TEST_P(FinishingTick, MakesNoShoveNoBearRollNoExchangeAndNoRingOutTest) {
  const ShortCase& c = GetParam();
  g.nBoyStreak = c.boyStreak;
  g.nBearStreak = c.bearStreak;
  // Everything else is ready to happen: the boy's shove, the bear's shove
  // and a ring-out of the loser.
  NextSample(true, c.dy);
  // Made a std::string so that the texts are compared, not the addresses of two character arrays.
  const bool boyWins = c.winnerText == std::string(kBoyWins);
  // Puts the expected loser 20 pixels outside the ring, well past the 8 that are tolerated, so a
  // ring-out test would fire if the tick reached it.
  if (boyWins) {
    BearBeyondRing(20);
    g.frmPlayer->Move(g.frmCom->Left() - 13 * kTpp, g.nGroundTop);
  } else {
    PlaceWrestlers(RingLeft() - 20 * kTpp);
  }
  // When the boy finishes, neither number is drawn. When the bear does, the first decides the
  // finish and the second must remain unused.
  sim.ScriptRandom({c.finishRoll, BearShoves(true)});
  const std::int32_t boyLeft = plat::RoundEven(g.frmPlayer->Left());
  const POINT saved = g.ptLastCursor;
  const float dir = g.sgLastDir;
  const int draws = sim.RandomDraws();
  const std::size_t mark = sim.History().size();
  bout::Timer1_Timer(g);

  const Seen seen = SeenSince(mark);
  EXPECT_EQ(seen.winnerText, c.winnerText);
  EXPECT_EQ(sim.RandomDraws() - draws, c.draws);
  EXPECT_EQ(g.ptLastCursor, saved);
  EXPECT_EQ(g.sgLastDir, dir) << "the detector ran";
  for (const auto& m : Of(seen.moves, "frmPlayer"))
    EXPECT_FALSE(m.state.left == boyLeft && m.state.top == g.nGroundTop - 2 * kTpp) << "the boy hopped";
  // The finish lands the loser on the ground line; a ring-out would land
  // him six pixels below it.
  ASSERT_FALSE(seen.moves.empty());
  EXPECT_EQ(seen.moves.back().state.top, g.nGroundTop);
}

INSTANTIATE_TEST_SUITE_P(Endings, FinishingTick,
                         ::testing::Values(ShortCase{"BoyThrows", 3, 0, -200, 0, 0, kBoyWins},
                                           ShortCase{"BoySlapsDown", 3, 0, 200, 0, 0, kBoyWins},
                                           ShortCase{"BearThrows", 0, 5, 0, 0.34, 1, kBearWins},
                                           ShortCase{"BearSlapsDown", 0, 5, 0, 0.67, 1, kBearWins}),
                         ByName());

// --- the exchange and the gauge --------------------------------------------------

struct ExchangeCase {
  const char* name;
  bool boyShoves, bearShoves;
  int boyStreak, bearStreak;
  int shift;  // twips both wrestlers move
  // One pixel, 15 twips, for an unmatched shove: positive when the boy pushes to the right,
  // negative when the bear pushes to the left.
  int boyStreakAfter, bearStreakAfter;
  int gaugePx;  // -1: unchanged
};

class Exchange : public Grapple, public ::testing::WithParamInterface<ExchangeCase> {};

// An unmatched shove moves both wrestlers one pixel, adds one to the shover's streak and clears
// the other's. Matched shoves, or none, leave positions, streaks and gauge as they were.
TEST_P(Exchange, UnmatchedShovePushesBothAndCountsTheStreak) {
  const ExchangeCase& c = GetParam();
  g.nBoyStreak = c.boyStreak;
  g.nBearStreak = c.bearStreak;
  // A width that no row expects, since the rows give 16, 6 or 1 pixels. Finding 11 pixels
  // afterwards therefore proves that the gauge was not touched.
  const double sentinel = 11 * kTpp;
  g.frmPow.Picture1->SetWidth(sentinel);
  NextSample(c.boyShoves);
  sim.ScriptRandom({BearShoves(c.bearShoves)});
  const double boyLeft = g.frmPlayer->Left();
  const double bearLeft = g.frmCom->Left();
  const std::size_t mark = sim.History().size();
  bout::Timer1_Timer(g);

  EXPECT_EQ(g.frmPlayer->Left(), boyLeft + c.shift);
  EXPECT_EQ(g.frmCom->Left(), bearLeft + c.shift);
  // The hop must be over when the tick returns: both stand on the ground line again, and the
  // raised position is found only in the history.
  EXPECT_EQ(g.frmPlayer->Top(), g.nGroundTop);
  EXPECT_EQ(g.frmCom->Top(), g.nGroundTop);
  EXPECT_EQ(g.nBoyStreak, c.boyStreakAfter);
  EXPECT_EQ(g.nBearStreak, c.bearStreakAfter);
  EXPECT_EQ(g.frmPow.Picture1->Width(), c.gaugePx < 0 ? sentinel : c.gaugePx * kTpp);
  // Each shover hops, two pixels up at its own left.
  const Seen seen = SeenSince(mark);
  // Looks for the hop at the left edge from before the tick, so a hop made after the push, one
  // pixel further on, would not count.
  auto hopped = [&](const std::string& form, double left) {
    for (const auto& m : Of(seen.moves, form))
      if (m.state.left == left && m.state.top == g.nGroundTop - 2 * kTpp) return true;
    return false;
  };
  EXPECT_EQ(hopped("frmPlayer", boyLeft), c.boyShoves);
  EXPECT_EQ(hopped("frmCom", bearLeft), c.bearShoves);
  EXPECT_FALSE(BoutEnded());
}

// The gauge is 1 pixel plus 5 for each step of the boy's streak: going from 2 to 3 gives 16, a
// first advance gives 6, and a streak broken by the bear gives 1.
INSTANTIATE_TEST_SUITE_P(
    Shoves, Exchange,
    ::testing::Values(ExchangeCase{"BoyAlone", true, false, 2, 0, +15, 3, 0, 16},
                      ExchangeCase{"BoyAloneBreaksTheBearsStreak", true, false, 0, 4, +15, 1, 0, 6},
                      ExchangeCase{"BearAlone", false, true, 2, 0, -15, 0, 1, 1},
                      ExchangeCase{"BearAloneBreaksTheBoysStreak", false, true, 4, 0, -15, 0, 1, 1},
                      ExchangeCase{"Both", true, true, 2, 0, 0, 2, 0, -1},
                      ExchangeCase{"Neither", false, false, 0, 3, 0, 0, 3, -1}),
    ByName());

struct PowerCase {
  int bearPower;
  // Written as a half over twelve so that the product lies midway between two whole numbers and
  // floating-point error cannot tip the roll over.
  double rnd;
  bool shoves;
};

class BearShove : public Grapple, public ::testing::WithParamInterface<PowerCase> {};

TEST_P(BearShove, BearShovesWhenTheRollOfTwelveExceedsItsPower) {
  g.nBearPower = GetParam().bearPower;
  NextSample(false);
  sim.ScriptRandom({GetParam().rnd});
  bout::Timer1_Timer(g);
  EXPECT_EQ(g.nBearStreak, GetParam().shoves ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Powers, BearShove,
                         ::testing::Values(PowerCase{6, 6.5 / 12, false}, PowerCase{6, 7.5 / 12, true},
                                           PowerCase{5, 5.5 / 12, false}, PowerCase{5, 6.5 / 12, true},
                                           PowerCase{4, 4.5 / 12, false}, PowerCase{4, 5.5 / 12, true},
                                           PowerCase{4, 0.0, false}),
                         [](const ::testing::TestParamInfo<PowerCase>& p) {
                           // Test names may hold only letters, digits and underscores, so the roll
                           // is given in tenths: 6.5 becomes Power6Roll65. Rounding stops a
                           // product just under 65 from being cut to 64.
                           return "Power" + std::to_string(p.param.bearPower) + "Roll" +
                                  std::to_string(int(std::lround(p.param.rnd * 12 * 10)));
                         });

TEST_F(Grapple, GaugeShowsTheBoysStreakInBoxes) {
  std::vector<double> widths;
  int x = 500;
  // Set once, before the loop, and not through NextSample, which would reset the detector every
  // time. From here each tick must carry the point and direction over to the next.
  g.ptLastCursor = {x, 400};
  g.sgLastDir = -1;
  for (int advance = 1; advance <= 6; ++advance) {
    // Moves 20 pixels right, then 20 left, and so on. The starting direction of -1 makes the very
    // first move a reversal too. The height stays at 400, so a streak of three or more never turns
    // into a finish.
    x = advance % 2 ? 520 : 500;  // a reversal every tick
    sim.SetCursor({x, 400});
    sim.ScriptRandom({0.0});
    bout::Timer1_Timer(g);
    ASSERT_EQ(g.nBoyStreak, advance);
    widths.push_back(g.frmPow.Picture1->Width() / kTpp);
  }
  // 1 pixel, then 5 more for each box; the sixth runs past the frame.
  EXPECT_EQ(widths, (std::vector<double>{6, 11, 16, 21, 26, 31}));
  sim.SetCursor({x, 400});  // unmoved: the boy rests
  // The bear shoves alone, which clears the boy's streak of six and takes the gauge back to its 1
  // pixel.
  sim.ScriptRandom({0.99});
  bout::Timer1_Timer(g);
  ASSERT_EQ(g.nBearStreak, 1);
  EXPECT_EQ(g.frmPow.Picture1->Width(), 1 * kTpp);
}

// --- ring-outs ----------------------------------------------------------------------

struct RingOutCase {
  const char* name;
  double bearBeyondPx;  // 0: the wrestlers stand in the middle
  double boyBeyondPx;
  const char* winnerText;  // null: no ring-out
};

class RingOut : public Grapple, public ::testing::WithParamInterface<RingOutCase> {};

// Eight pixels beyond the edge is still in and nine is out. The bear is tested first, so with both
// nine pixels out the boy wins.
TEST_P(RingOut, TestedEveryTickTheBearsFirst) {
  const RingOutCase& c = GetParam();
  // Must come before the bear's placement, because it moves both wrestlers and would undo it.
  if (c.boyBeyondPx > 0) PlaceWrestlers(RingLeft() - c.boyBeyondPx * kTpp);
  if (c.bearBeyondPx > 0) BearBeyondRing(c.bearBeyondPx);
  NextSample(false);  // nobody shoves: nobody moves
  sim.ScriptRandom({0.0});
  const std::size_t mark = sim.History().size();
  bout::Timer1_Timer(g);
  const Seen seen = SeenSince(mark);
  if (c.winnerText == nullptr) {
    EXPECT_FALSE(seen.winnerText.has_value());
  } else {
    EXPECT_EQ(seen.winnerText, c.winnerText);
  }
}

INSTANTIATE_TEST_SUITE_P(Edges, RingOut,
                         ::testing::Values(RingOutCase{"BearEightPixelsOut", 8, 0, nullptr},
                                           RingOutCase{"BearNinePixelsOut", 9, 0, kBoyWins},
                                           RingOutCase{"BoyEightPixelsOut", 0, 8, nullptr},
                                           RingOutCase{"BoyNinePixelsOut", 0, 9, kBearWins},
                                           RingOutCase{"BothOutTheBearLoses", 9, 9, kBoyWins}),
                         ByName());

// At 8 pixels out the bear is still in; the boy's push makes it 9 and ends the bout. The flight
// nevertheless counts from the left read before the push, so its first step lands where the push
// already left him instead of one pixel further.
TEST_F(Grapple, RingOutFlightStartsFromThePositionReadAtTheTicksStart) {
  BearBeyondRing(8);  // out after the boy's push
  g.frmPlayer->Move(g.frmCom->Left() - 13 * kTpp, g.nGroundTop);
  const double bearLeft = g.frmCom->Left();
  NextSample(true);
  sim.ScriptRandom({0.0});
  const std::size_t mark = sim.History().size();
  bout::Timer1_Timer(g);

  const Seen seen = SeenSince(mark);
  ASSERT_EQ(seen.winnerText, kBoyWins);
  // The push, then the flight's first step: one pixel out and one up from
  // where the tick began, which is where the push left it.
  std::vector<sim::Record> bear = Of(seen.moves, "frmCom");
  // One push and six flight moves, counted from the end so that earlier moves in the tick do not
  // shift the indexes.
  ASSERT_GE(bear.size(), 7u);
  const sim::Record& push = bear[bear.size() - 7];
  EXPECT_EQ(push.state.left, bearLeft + 15);
  EXPECT_EQ(push.state.top, g.nGroundTop);
  const sim::Record& first = bear[bear.size() - 6];
  EXPECT_EQ(first.state.left, bearLeft + 1 * kTpp);
  EXPECT_EQ(first.state.top, g.nGroundTop - 1 * kTpp);
  // Five steps of 15 twips and then 240, half the width of the bear's window, make 315 twips from
  // where the tick began.
  EXPECT_EQ(bear.back().state.left, bearLeft + 5 * kTpp + 240);
  EXPECT_EQ(bear.back().state.top, g.nGroundTop + 6 * kTpp);
}

// --- the flight -------------------------------------------------------------------

struct FlightCase {
  const char* name;
  bout::Arc arc;
  int direction;
  double width;               // of the window, twips
  // Vertical offsets of the first five steps, each measured from the starting top and not from the
  // step before; negative is up. The sixth move goes to landingTop instead.
  std::vector<int> riseFall;  // pixels, relative to the start
};

class Flight : public Grapple, public ::testing::WithParamInterface<FlightCase> {};

// Calls the flight directly, without a tick, so that width, start and landing can be chosen
// freely.
TEST_P(Flight, FiveStepsOfOnePixelThenHalfTheWidthOnToTheLandingTop) {
  const FlightCase& c = GetParam();
  plat::Form& window = *g.frmCom;
  window.SetWidth(c.width);
  const std::int32_t left = 7000, top = 9000;
  // The half twip shows that the landing top is passed on to the window unrounded.
  const double landingTop = 9123.5;
  const std::int64_t t0 = sim.Now();
  const int pumps = sim.PumpCalls();
  const std::size_t mark = sim.History().size();
  bout::ThrowFlight(g, window, left, top, c.direction, c.arc, landingTop);

  const auto moves = Of(SeenSince(mark).moves, "frmCom");
  ASSERT_EQ(moves.size(), 6u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(moves[i].timeMs, t0 + 100 * i) << i;
    EXPECT_EQ(moves[i].state.left, left + c.direction * (i + 1) * kTpp) << i;
    EXPECT_EQ(moves[i].state.top, top + c.riseFall[i] * kTpp) << i;
  }
  // Whole-number division drops the odd twip: a width of 485 gives 242. Flying left from 7000, the
  // last move then ends at 7000 - (75 + 242) = 6683.
  const std::int32_t half = plat::RoundEven(c.width) / 2;
  // The steps fall at 0, 100, 200, 300 and 400 ms, and the landing another 100 ms later.
  EXPECT_EQ(moves[5].timeMs, t0 + 500);
  EXPECT_EQ(moves[5].state.left, left + c.direction * (5 * kTpp + half));
  EXPECT_EQ(moves[5].state.top, landingTop);
  EXPECT_EQ(sim.PumpCalls(), pumps) << "messages ran during the flight";
}

INSTANTIATE_TEST_SUITE_P(Arcs, Flight,
                         ::testing::Values(FlightCase{"HighRight", bout::Arc::High, +1, 480, {-4, -6, -6, -4, 0}},
                                           FlightCase{"HighLeft", bout::Arc::High, -1, 510, {-4, -6, -6, -4, 0}},
                                           FlightCase{"LowRight", bout::Arc::Low, +1, 480, {-1, -1, 0, 2, 5}},
                                           FlightCase{"LowLeftOddWidth", bout::Arc::Low, -1, 485, {-1, -1, 0, 2, 5}}),
                         ByName());

// --- the six endings ------------------------------------------------------------------

enum class Trigger { BoyFlicksUp, BoyFlicksDown, BearRollsOne, BearRollsTwo, BearOut, BoyOut };
// High is the throw's arc, which comes back to the starting height; Low is the ring-out's, which
// sinks below it; Straight is the slap-down, with no sideways movement.
enum class Fall { High, Low, Straight };

struct EndingCase {
  const char* name;
  Trigger trigger;
  bool boyWins;
  int winnerPose, loserPose;
  Fall fall;
};

class Ending : public Grapple, public ::testing::WithParamInterface<EndingCase> {};

// Runs one tick for each way a bout can end and checks the whole sequence: timer stopped, winner
// dressed, loser moved, loser dressed, result announced and counted.
TEST_P(Ending, DressesTheWinnerMovesAndDressesTheLoserThenAnnounces) {
  const EndingCase& c = GetParam();
  // A still cursor for the rolls and ring-outs, so the boy does not shove. The two flick cases
  // replace it with a second call.
  NextSample(false);
  switch (c.trigger) {
    case Trigger::BoyFlicksUp:
      g.nBoyStreak = 3;
      NextSample(false, -200);
      break;
    case Trigger::BoyFlicksDown:
      g.nBoyStreak = 3;
      NextSample(false, 200);
      break;
    case Trigger::BearRollsOne:
      g.nBearStreak = 5;
      // Three times 0.5 is 1.5, a finishing roll of 1: the throw. The 0.9 below gives 2.7, a roll
      // of 2: the slap-down.
      sim.ScriptRandom({0.5});
      break;
    case Trigger::BearRollsTwo:
      g.nBearStreak = 5;
      sim.ScriptRandom({0.9});
      break;
    case Trigger::BearOut:
      BearBeyondRing(12);
      g.frmPlayer->Move(g.frmCom->Left() - 13 * kTpp, g.nGroundTop);
      sim.ScriptRandom({0.0});
      break;
    case Trigger::BoyOut:
      PlaceWrestlers(RingLeft() - 12 * kTpp);
      sim.ScriptRandom({0.0});
      break;
  }
  const std::string winnerForm = c.boyWins ? "frmPlayer" : "frmCom";
  const std::string loserForm = c.boyWins ? "frmCom" : "frmPlayer";
  plat::Form& loser = c.boyWins ? *g.frmCom : *g.frmPlayer;
  // Read before the tick. Nobody shoves in the ring-out cases, so this is also where the flight
  // starts.
  const double loserLeft = loser.Left(), loserTop = loser.Top(), loserWidth = loser.Width();
  const int direction = c.boyWins ? +1 : -1;

  // The first pump of the ending sees the timer stopped and the winner dressed.
  bool timerAtPump = true;
  // This null and the true above are values the checks reject, so the test also fails if the
  // callback never runs.
  const plat::Picture* winnerAtPump = nullptr;
  sim.At(sim.Now(), [&] {
    timerAtPump = g.FrmBase.Timer1->Enabled();
    winnerAtPump = sim.State(winnerForm)->picture;
  });
  const std::int64_t t0 = sim.Now();
  const std::size_t mark = sim.History().size();
  bout::Timer1_Timer(g);

  EXPECT_FALSE(timerAtPump);
  EXPECT_EQ(winnerAtPump, PoseOf(c.winnerPose));
  const Seen seen = SeenSince(mark);
  ASSERT_EQ(seen.winnerText, c.boyWins ? kBoyWins : kBearWins);
  EXPECT_EQ(g.nWins, c.boyWins ? 1 : 0);
  EXPECT_EQ(g.nLosses, c.boyWins ? 0 : 1);

  // The winner is dressed, then only the loser moves, then he is dressed.
  ASSERT_GE(seen.trail.size(), 3u);
  EXPECT_EQ(seen.trail.front().what, "picture");
  EXPECT_EQ(seen.trail.front().state.name, winnerForm);
  EXPECT_EQ(seen.trail.front().state.picture, PoseOf(c.winnerPose));
  EXPECT_EQ(seen.trail.back().what, "picture");
  EXPECT_EQ(seen.trail.back().state.name, loserForm);
  EXPECT_EQ(seen.trail.back().state.picture, PoseOf(c.loserPose));
  // Leaves out the first and last entries, the two dressings. Everything between must be a move of
  // the loser, so a hop or push by the winner would fail here.
  for (std::size_t i = 1; i + 1 < seen.trail.size(); ++i) {
    EXPECT_EQ(seen.trail[i].what, "move") << i;
    EXPECT_EQ(seen.trail[i].state.name, loserForm) << i;
  }
  const auto loserMoves = Of(seen.moves, loserForm);
  ASSERT_FALSE(loserMoves.empty());

  const auto& last = loserMoves.back().state;
  switch (c.fall) {
    case Fall::Straight:
      ASSERT_EQ(loserMoves.size(), 1u);
      EXPECT_EQ(last.left, loserLeft);
      EXPECT_EQ(last.top, g.nGroundTop);
      // No time passes in the fall itself; the whole second lies between it and the announcement.
      // After a flight the same second follows the 500 ms in the air, which makes 1500.
      EXPECT_EQ(seen.announcedAt, t0 + 1000);
      break;
    case Fall::High:
    case Fall::Low: {
      ASSERT_EQ(loserMoves.size(), 6u);
      const int peak = c.fall == Fall::High ? -4 : -1;  // the first step's rise
      EXPECT_EQ(loserMoves[0].state.top, loserTop + peak * kTpp);
      // Halves the width without dropping a fraction, while the flight uses whole twips, so the
      // two agree as long as the loser's width is even.
      EXPECT_EQ(last.left, loserLeft + direction * (5 * kTpp + loserWidth / 2));
      // A thrown wrestler lands on the ground line, one pushed out of the ring 6 pixels, or 90
      // twips, below it.
      EXPECT_EQ(last.top, g.nGroundTop + (c.fall == Fall::High ? 0 : 6 * kTpp));
      EXPECT_EQ(seen.announcedAt, t0 + 1500);
      break;
    }
  }
  EXPECT_FALSE(g.FrmBase.Timer1->Enabled());
}

// The winner takes the pushing pose in all six endings. The loser lies on his back after a throw
// or a ring-out and face down after a slap-down.
INSTANTIATE_TEST_SUITE_P(AToF, Ending,
                         ::testing::Values(EndingCase{"A_Throw", Trigger::BoyFlicksUp, true, sprites::kBoyPushing,
                                                      sprites::kBearOnBack, Fall::High},
                                           EndingCase{"B_SlapDown", Trigger::BoyFlicksDown, true, sprites::kBoyPushing,
                                                      sprites::kBearFaceDown, Fall::Straight},
                                           EndingCase{"C_BearsThrow", Trigger::BearRollsOne, false,
                                                      sprites::kBearPushing, sprites::kBoyOnBack, Fall::High},
                                           EndingCase{"D_BearsSlapDown", Trigger::BearRollsTwo, false,
                                                      sprites::kBearPushing, sprites::kBoyFaceDown, Fall::Straight},
                                           EndingCase{"E_BearPushedOut", Trigger::BearOut, true, sprites::kBoyPushing,
                                                      sprites::kBearOnBack, Fall::Low},
                                           EndingCase{"F_BoyPushedOut", Trigger::BoyOut, false, sprites::kBearPushing,
                                                      sprites::kBoyOnBack, Fall::Low}),
                         ByName());

}  // namespace
