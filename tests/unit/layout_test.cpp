// The stage follows the work area: after a change of the primary screen or
// its work area every window stands where the placement rules put it on the
// new one, and the game goes on in whatever state it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "game_fixture.h"

namespace {

using testing_support::ByName;
using testing_support::GameTest;
using testing_support::MakeScreen;
using testing_support::StartGame;

// The same screen with its origin at (x, y).
plat::ScreenInfo At(plat::ScreenInfo s, int x, int y) {
  for (plat::RECT* r : {&s.screenPx, &s.workAreaPx}) {
    r->left += x, r->right += x;
    r->top += y, r->bottom += y;
  }
  return s;
}

// The lines of the stage on a screen, from the placement rules: B, the
// centre line and the ground, in twips.
struct Lines {
  explicit Lines(const plat::ScreenInfo& s)
      : tpp(s.twipsPerPixelY),
        B(s.workAreaPx.bottom * tpp),
        left(s.screenPx.left * s.twipsPerPixelX),
        width((s.screenPx.right - s.screenPx.left) * s.twipsPerPixelX),
        middle(left + std::floor(width / 2)),
        ground(B - 510 - 5 * tpp) {}
  // The left edge that centres a window of width w.
  double Centred(double w) const { return left + std::floor((width - w) / 2); }
  double tpp, B, left, width, middle, ground;
};

struct Pos {
  double left, top;
  friend bool operator==(const Pos&, const Pos&) = default;
  friend void PrintTo(const Pos& p, std::ostream* os) { *os << "(" << p.left << ", " << p.top << ")"; }
};

Pos PosOf(const sim::SimPlatform& sim, const char* form) {
  const sim::WindowState& w = *sim.State(form);
  return {w.left, w.top};
}

// The ring, the gauge, the message box and the face-off figure where
// start-up puts them on the screen.
void ExpectFixedWindowsOn(const sim::SimPlatform& sim, const plat::ScreenInfo& s) {
  const Lines on(s);
  struct Want {
    const char* form;
    Pos pos;
  };
  const Want want[] = {{"FrmBase", {on.Centred(1140), on.B - 195 + on.tpp}},
                       {"frmPow", {on.Centred(390), on.B - 90 - 40 * on.tpp}},
                       {"FrmMbox", {on.Centred(1575), on.B - 390 - 48 * on.tpp}},
                       {"FrmDisp", {on.Centred(690), on.ground}}};
  for (const Want& w : want) EXPECT_EQ(PosOf(sim, w.form), w.pos) << w.form;
}

struct Change {
  const char* name;
  plat::ScreenInfo from, to;
  friend void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }
};

const Change kChanges[] = {
    {"PanelRemoved", MakeScreen(1024, 768, 30), MakeScreen(1024, 768, 0)},
    {"PanelAdded", MakeScreen(1024, 768, 0), MakeScreen(1024, 768, 30)},
    {"PanelMovedToTheTop", MakeScreen(1024, 768, 30), MakeScreen(1024, 768, -30)},
    {"ResolutionLowered", MakeScreen(1280, 800, 30), MakeScreen(1024, 768, 30)},
    {"ResolutionRaised", MakeScreen(1024, 768, 30), MakeScreen(1920, 1080, 40)},
    {"NewPrimaryScreenAwayFromTheOrigin", MakeScreen(1024, 768, 30), At(MakeScreen(1280, 1024, 30), 1024, -256)},
};

class FollowsTheWorkArea : public GameTest, public ::testing::WithParamInterface<Change> {
 protected:
  FollowsTheWorkArea() : GameTest(GetParam().from) {}
  const plat::ScreenInfo& To() const { return GetParam().to; }
  Pos Boy() const { return PosOf(sim, "frmPlayer"); }
  Pos Bear() const { return PosOf(sim, "frmCom"); }
};

TEST_P(FollowsTheWorkArea, WaitingStageStandsWhereStartUpPutsItOnTheNewWorkArea) {
  Start();
  sim.ChangeScreen(100, To());
  sim.RunUntil(100);
  const Lines on(To());
  ExpectFixedWindowsOn(sim, To());
  EXPECT_EQ(g.nGroundTop, on.ground);
  EXPECT_EQ(Boy(), (Pos{on.Centred(480), on.ground}));
  // The hidden bear is placed too.
  EXPECT_EQ(Bear(), (Pos{on.middle - 60, on.ground}));
  EXPECT_FALSE(sim.State("frmCom")->visible);
  EXPECT_EQ(g.sMatchState, stage::MatchState::Waits);
  EXPECT_EQ(Label1(), "熊さんと相撲");

  // The next click sets the bout up on the new stage.
  ClickMbox(200);
  sim.RunUntil(200);
  EXPECT_EQ(g.sMatchState, stage::MatchState::Wait);
  EXPECT_EQ(Boy(), (Pos{on.middle - 480 + 60, on.ground}));
}

TEST_P(FollowsTheWorkArea, SetUpBoutMovesWithTheStageAndStartsThere) {
  Start();
  ClickMbox(10);
  sim.RunUntil(10);
  ASSERT_EQ(g.sMatchState, stage::MatchState::Wait);
  sim.ChangeScreen(100, To());
  sim.RunUntil(100);
  const Lines on(To());
  ExpectFixedWindowsOn(sim, To());
  EXPECT_EQ(Boy(), (Pos{on.middle - 480 + 60, on.ground}));
  EXPECT_EQ(Bear(), (Pos{on.middle - 60, on.ground}));
  EXPECT_TRUE(sim.State("FrmDisp")->visible);
  EXPECT_EQ(Label1(), "一回目");

  ClickMbox(200);
  sim.RunUntil(1300);
  EXPECT_EQ(g.sMatchState, stage::MatchState::Play);
  EXPECT_TRUE(sim.State("frmPlayer")->visible);
  EXPECT_EQ(Boy(), (Pos{on.middle - 480 + 60, on.ground}));
}

TEST_P(FollowsTheWorkArea, ChangeDuringTheStartPauseIsAppliedAtTheSequencesNextPump) {
  Start();
  ClickMbox(10);
  sim.RunUntil(10);
  ClickMbox(100);
  sim.ChangeScreen(600, To());
  sim.RunUntil(1200);
  // The pause pumps nothing: the ring moved at the pump after the wrestlers
  // appeared, a second after the click.
  std::vector<std::int64_t> ringMoves;
  for (const sim::Record& r : sim.HistoryOf("FrmBase"))
    if (r.what == "move" && r.timeMs > 10) ringMoves.push_back(r.timeMs);
  EXPECT_EQ(ringMoves, std::vector<std::int64_t>{1100});
  const Lines on(To());
  ExpectFixedWindowsOn(sim, To());
  EXPECT_EQ(Boy(), (Pos{on.middle - 480 + 60, on.ground}));
  EXPECT_EQ(Bear(), (Pos{on.middle - 60, on.ground}));
  EXPECT_EQ(g.sMatchState, stage::MatchState::Play);
  EXPECT_TRUE(g.FrmBase.Timer2->Enabled());
}

TEST_P(FollowsTheWorkArea, MatchEndShowsTheBoyCentredOnTheNewGround) {
  Start();
  stage::StartBout(g);
  g.nWins = 1;
  g.nLosses = 1;
  // EndBout's pauses end at +3000, where EndMatch places the boy and pumps.
  sim.ChangeScreen(sim.Now() + 2000, To());
  stage::EndBout(g, bout::Winner::Com);
  const Lines on(To());
  ExpectFixedWindowsOn(sim, To());
  EXPECT_EQ(Boy(), (Pos{on.Centred(480), on.ground}));
  EXPECT_EQ(Label1(), " 1勝 2負");
  EXPECT_EQ(g.sMatchState, stage::MatchState::Waits);
  ClickMbox(sim.Now());
  sim.RunFor(1);
  EXPECT_EQ(Boy(), (Pos{on.middle - 480 + 60, on.ground}));
}

// A clean sweep's celebration; the work area changes `at` ms after the last
// result came in, and a click ends it at +8000.
void CelebrateWithAChange(FollowsTheWorkArea& t, sim::SimPlatform& sim, stage::Game& g, std::int64_t at) {
  stage::StartBout(g);
  g.nWins = 2;
  const std::int64_t t0 = sim.Now();
  sim.ChangeScreen(t0 + at, t.GetParam().to);
  const Lines on(t.GetParam().to);
  // Just before the click: where the confetti and the boy stand.
  bool looked = false;
  sim.At(t0 + 7900, [&] {
    looked = true;
    const auto flakes = sim.States("frmRGNCommon");
    ASSERT_EQ(flakes.size(), 3u);
    for (const sim::WindowState* w : flakes) {
      EXPECT_EQ((Pos{w->left, w->top}), (Pos{on.Centred(2220), on.B - 1275}));
      EXPECT_EQ(w->width, 2220);
      EXPECT_EQ(w->height, 1275);
      EXPECT_TRUE(w->visible);
    }
    EXPECT_EQ(PosOf(sim, "frmPlayer"), (Pos{on.Centred(480), on.B - 735 - 5 * on.tpp}));
    ExpectFixedWindowsOn(sim, t.GetParam().to);
  });
  sim.ClickLabel(t0 + 8000, "FrmMbox", "Label1", plat::vbLeftButton);
  stage::EndBout(g, bout::Winner::Player);
  EXPECT_TRUE(looked) << "the celebration ended before it was looked at";
  EXPECT_EQ(g.sMatchState, stage::MatchState::Wait);
  EXPECT_TRUE(g.colSnow.empty());
  EXPECT_EQ(PosOf(sim, "frmPlayer"), (Pos{on.middle - 480 + 60, on.ground}));
}

TEST_P(FollowsTheWorkArea, CelebrationsConfettiAndRidingBoyMoveWithTheStage) {
  Start();
  CelebrateWithAChange(*this, sim, g, 5500);
}

TEST_P(FollowsTheWorkArea, ChangeInTheSweepsAnnouncementPutsTheRidingBoyOnTheNewGround) {
  Start();
  // EndMatch's first pump, before the boy mounts the bear.
  CelebrateWithAChange(*this, sim, g, 3000);
}

INSTANTIATE_TEST_SUITE_P(Changes, FollowsTheWorkArea, ::testing::ValuesIn(kChanges), ByName());

TEST(FollowsTheWorkAreaBurst, BurstOfChangesEndsWhereTheLastPutsTheStageWithTheBoutIntact) {
  const plat::ScreenInfo from = MakeScreen(1024, 768, 30);
  const plat::ScreenInfo last = At(MakeScreen(1600, 900, 40), -1600, 0);
  sim::SimPlatform sim(from);
  stage::Game g(sim);
  StartGame(g);
  stage::StartBout(g);
  // Somewhere in a bout: the boy hopping, the bear a step nearer.
  g.frmPlayer->Move(g.frmPlayer->Left() + 45, g.nGroundTop - 30);
  g.frmCom->Move(g.frmCom->Left() - 15, g.nGroundTop);
  const Lines was(from);
  const Pos boyOffset{g.frmPlayer->Left() - was.middle, g.frmPlayer->Top() - was.ground};
  const Pos bearOffset{g.frmCom->Left() - was.middle, g.frmCom->Top() - was.ground};

  sim.ChangeScreen(100, MakeScreen(1024, 768, 0));
  sim.ChangeScreen(100, MakeScreen(1280, 800, 0));
  sim.ChangeScreen(101, MakeScreen(1280, 800, -30));
  sim.ChangeScreen(101, last);
  sim.RunUntil(200);
  EXPECT_EQ(sim.ScreenChanges(), 4);
  const Lines on(last);
  ExpectFixedWindowsOn(sim, last);
  EXPECT_EQ(g.nGroundTop, on.ground);
  EXPECT_EQ(PosOf(sim, "frmPlayer"), (Pos{on.middle + boyOffset.left, on.ground + boyOffset.top}));
  EXPECT_EQ(PosOf(sim, "frmCom"), (Pos{on.middle + bearOffset.left, on.ground + bearOffset.top}));
}

TEST(FollowsTheWorkAreaBurst, ChangeBeforeTheStageIsBuiltMovesNothing) {
  sim::SimPlatform sim(MakeScreen(1024, 768, 30));
  stage::Game g(sim);
  stage::CreateForms(g);
  sim.ChangeScreen(0, MakeScreen(1280, 800, 30));
  sim.RunUntil(10);
  for (const sim::Record& r : sim.History()) EXPECT_NE(r.what, "move") << r.state.name;
  stage::FrmBase_Load(g);
  ExpectFixedWindowsOn(sim, MakeScreen(1280, 800, 30));
}

// --- a bout that goes on across a change -------------------------------------

// One desktop with a game on it, played the same way every time: the boy
// reverses the pointer before every tick, the bear throws the fixed dice of
// the simulated desktop.
struct Bout {
  explicit Bout(const plat::ScreenInfo& s) : sim(s), g(sim) {
    StartGame(g);
    for (plat::Timer* timer : {g.FrmBase.Timer1, g.FrmBase.Timer2}) {
      auto tick = timer->Tick;
      const bool& running = timer == g.FrmBase.Timer1 ? g.inTimer1 : g.inTimer2;
      timer->Tick = [this, timer, &running, tick] {
        if (!running) {
          x = x == 400 ? 600 : 400;
          sim.SetCursor({x, 500});
          const int n = timer == g.FrmBase.Timer1 ? ++grappleTicks : ++approachTicks;
          if (BeforeTick) BeforeTick(timer == g.FrmBase.Timer1, n);
        }
        tick();
      };
    }
  }
  // Sets the first bout up, starts it and plays until the next one is set up.
  void Play() {
    sim.ClickLabel(10, "FrmMbox", "Label1", plat::vbLeftButton);
    sim.ClickLabel(20, "FrmMbox", "Label1", plat::vbLeftButton);
    for (int i = 0; i < 1200 && !(g.sMatchState == stage::MatchState::Wait && g.nWins + g.nLosses == 1); ++i) sim.RunFor(100);
    ASSERT_EQ(g.nWins + g.nLosses, 1) << "the bout did not end";
    ASSERT_EQ(g.sMatchState, stage::MatchState::Wait);
  }
  // The wrestlers' moves, shows and hides, in order, without those the
  // change itself made.
  static bool OfTheTrail(const sim::Record& r) {
    return (r.state.name == "frmPlayer" || r.state.name == "frmCom") &&
           (r.what == "move" || r.what == "show" || r.what == "hide");
  }
  std::vector<sim::Record> WrestlerTrail() const {
    std::vector<sim::Record> out;
    for (std::size_t i = 0; i < sim.History().size(); ++i)
      if ((i < changeBegin || i >= changeEnd) && OfTheTrail(sim.History()[i])) out.push_back(sim.History()[i]);
    return out;
  }
  // How many records of the trail come before record `end`.
  static std::size_t WrestlerRecords(const std::vector<sim::Record>& history, std::size_t end) {
    return std::size_t(std::count_if(history.begin(), history.begin() + std::ptrdiff_t(end), OfTheTrail));
  }
  // From the first tick of the approach (or grapple) numbered n, the work
  // area becomes s `delay` ms into the tick.
  void ChangeInTick(bool grapple, int n, std::int64_t delay, const plat::ScreenInfo& s) {
    BeforeTick = [this, grapple, n, delay, s](bool isGrapple, int k) {
      if (isGrapple == grapple && k == n) sim.ChangeScreen(sim.Now() + delay, s);
    };
  }
  void RecordTheChange() {
    auto follow = sim.ScreenChanged;
    sim.ScreenChanged = [this, follow] {
      changeBegin = sim.History().size();
      changedAt = sim.Now();
      boyTopAtChange = g.frmPlayer->Top();
      groundAtChange = g.nGroundTop;
      insideTick = g.inTimer1 || g.inTimer2;
      follow();
      changeEnd = sim.History().size();
    };
  }

  sim::SimPlatform sim;
  stage::Game g;
  int x = 400;
  int approachTicks = 0, grappleTicks = 0;
  std::function<void(bool grapple, int n)> BeforeTick;
  std::size_t changeBegin = 0, changeEnd = 0;
  std::int64_t changedAt = -1;
  double boyTopAtChange = 0;
  std::int32_t groundAtChange = 0;
  bool insideTick = false;
};

// When the change comes, found from an undisturbed run of the same bout.
struct Moment {
  const char* name;
  std::function<void(Bout& changed, Bout& plain, const plat::ScreenInfo& to)> schedule;
  bool inHop;  // the change lands between the two moves of the boy's hop
  friend void PrintTo(const Moment& m, std::ostream* os) { *os << m.name; }
};

std::int64_t FirstCaption(const Bout& b, const std::string& text) {
  for (const sim::Record& r : b.sim.HistoryOf("FrmMbox"))
    if (r.what == "label:Label1" && r.state.labelCaptions.at("Label1") == text) return r.timeMs;
  return -1;
}

// The time the winner took his pushing pose.
std::int64_t WinnerPosed(Bout& b) {
  const plat::Picture* pushing[] = {b.g.frm_RGN_Picture.pPicture(b.sim, sprites::kBoyPushing).get(),
                                    b.g.frm_RGN_Picture.pPicture(b.sim, sprites::kBearPushing).get()};
  for (const sim::Record& r : b.sim.History())
    if (r.what == "picture" && (r.state.picture == pushing[0] || r.state.picture == pushing[1])) return r.timeMs;
  return -1;
}

const Moment kMoments[] = {
    {"StartPause",
     [](Bout& b, Bout& a, const plat::ScreenInfo& to) { b.sim.ChangeScreen(FirstCaption(a, "はっけよい") + 500, to); },
     false},
    {"ApproachInTheBoysHop", [](Bout& b, Bout&, const plat::ScreenInfo& to) { b.ChangeInTick(false, 2, 0, to); }, true},
    {"ApproachAfterTheBoysHop", [](Bout& b, Bout&, const plat::ScreenInfo& to) { b.ChangeInTick(false, 3, 100, to); },
     false},
    {"GrappleInTheBoysHop", [](Bout& b, Bout&, const plat::ScreenInfo& to) { b.ChangeInTick(true, 2, 0, to); }, true},
    {"GrappleBeforeTheExchange", [](Bout& b, Bout&, const plat::ScreenInfo& to) { b.ChangeInTick(true, 3, 100, to); },
     false},
    {"EndingBeforeTheFall",
     [](Bout& b, Bout& a, const plat::ScreenInfo& to) { b.sim.ChangeScreen(WinnerPosed(a), to); }, false},
    {"ResultAnnounced",
     [](Bout& b, Bout& a, const plat::ScreenInfo& to) {
       b.sim.ChangeScreen(std::max(FirstCaption(a, "栗之助の勝ち"), FirstCaption(a, "熊さんの勝ち")), to);
     },
     false},
};

class BoutGoesOn : public ::testing::TestWithParam<std::tuple<Moment, Change>> {};

// The bout with the change plays exactly as the one without it, moved by
// the change of the centre line and the ground: the wrestlers keep their
// distance from each other and from the centre, no move puts one back on
// the old stage, and the bout comes to the same result.
TEST_P(BoutGoesOn, WrestlersMoveByTheChangeOfTheCentreAndGroundAndTheBoutComesToItsResult) {
  const auto& [moment, change] = GetParam();
  Bout plain(change.from);
  plain.Play();
  Bout changed(change.from);
  changed.RecordTheChange();
  moment.schedule(changed, plain, change.to);
  changed.Play();
  ASSERT_GE(changed.changedAt, 0) << "the change never came";
  if (moment.inHop) {
    EXPECT_TRUE(changed.insideTick);
    EXPECT_EQ(changed.boyTopAtChange, changed.groundAtChange - 30) << "the change did not come in the hop";
  }

  const Lines was(change.from), on(change.to);
  const double dx = on.middle - was.middle, dy = on.ground - was.ground;
  const auto before = plain.WrestlerTrail(), after = changed.WrestlerTrail();
  ASSERT_EQ(before.size(), after.size());
  // Before the change the two runs agree; after it every position is the
  // undisturbed one moved by (dx, dy).
  const std::size_t split = Bout::WrestlerRecords(changed.sim.History(), changed.changeBegin);
  ASSERT_LT(split, before.size()) << "nothing moved after the change";
  for (std::size_t i = 0; i < before.size(); ++i) {
    const sim::Record &a = before[i], &b = after[i];
    SCOPED_TRACE(std::to_string(i) + ": " + b.state.name + " " + b.what + " at " + std::to_string(b.timeMs));
    ASSERT_EQ(b.timeMs, a.timeMs);
    ASSERT_EQ(b.state.name, a.state.name);
    ASSERT_EQ(b.what, a.what);
    const double sx = i < split ? 0 : dx, sy = i < split ? 0 : dy;
    EXPECT_EQ((Pos{b.state.left, b.state.top}), (Pos{a.state.left + sx, a.state.top + sy}));
    EXPECT_EQ(b.state.visible, a.state.visible);
  }
  EXPECT_EQ(changed.g.nWins, plain.g.nWins);
  EXPECT_EQ(changed.sim.RandomDraws(), plain.sim.RandomDraws());
  ExpectFixedWindowsOn(changed.sim, change.to);
}

INSTANTIATE_TEST_SUITE_P(Moments, BoutGoesOn,
                         ::testing::Combine(::testing::ValuesIn(kMoments),
                                            ::testing::Values(kChanges[0], kChanges[2], kChanges[3], kChanges[5])),
                         [](const auto& p) {
                           return std::string(std::get<0>(p.param).name) + "_" + std::get<1>(p.param).name;
                         });

}  // namespace
