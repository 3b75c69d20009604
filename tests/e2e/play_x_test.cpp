// Playing the game on a real X server with a scripted mouse: setting up and
// starting bouts from the message box, shoving through the approach,
// finishing the grapple with a flick, whole matches, the version box and the
// exit command.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "desktop.h"
#include "outline_rects.h"
#include "sprites/outlines.h"
#include "sprites/poses.h"
#include "tick_player.h"

namespace {

using e2e::OutlineRects;
using e2e::Rect;
using e2e::WindowId;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kGaugeGreen = 0x00ff00;

// Boy and bear poses by what they show.
using sprites::kBearFaceDown;
using sprites::kBearOnBack;
using sprites::kBearPushing;
using sprites::kBearReady;
using sprites::kBoyFaceDown;
using sprites::kBoyFront;
using sprites::kBoyOnBack;
using sprites::kBoyPushing;
using sprites::kBoyReady;
using sprites::kBoyRiding;

// The random waggle stays on one level, far from every stage window.
constexpr int kLowLevel = e2e::TickPlayer::kLowLevel;

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

enum class Side { Boy, Bear };

struct BoutOutcome {
  Side winner = Side::Boy;
  int boyPose = -1;  // read back from the shapes once the loser has fallen
  int bearPose = -1;
  bool lastFlickUp = false;
  int flicks = 0;
  Clock::time_point fallen;  // when the loser's fallen pose was first seen
  int loserDrop = 0;         // how far the loser's top lies below the winner's
};

// A scripted player: clicks the message box, waggles the pointer at random
// or, to win, once in every tick of the game (e2e::TickPlayer), watching the
// gauge and flicking as soon as the boy's finish is armed.
class Player : public e2e::StageWindows {
 public:
  Player(const e2e::Desktop& desk, pid_t pid) : desk_(desk), pid_(pid) {}

  // Finds the stage windows once the message box shows.
  bool FindStage() { return desk_.WaitForStage(*this); }

  bool Shows(WindowId w) const { return desk_.Viewable(w); }

  int PoseOf(WindowId w, const std::vector<int>& candidates) const {
    const auto shape = desk_.ShapeRectangles(w, e2e::ShapeKind::Bounding);
    for (int pose : candidates) {
      if (shape == OutlineRects(pose)) return pose;
    }
    return -1;
  }

  // Box k (1 to 5) of the gauge is green.
  bool GaugeBoxGreen(int k) const {
    const Rect g = desk_.Geometry(pow);
    const int x = g.x + 1 + 5 * (k - 1) + 1, y = g.y + 2;
    return desk_.Grab({x, y, 1, 1}).At(x, y) == kGaugeGreen;
  }

  // Which of the five boxes are green, read in one capture.
  std::vector<bool> GaugeBoxes() const {
    const Rect g = desk_.Geometry(pow);
    const e2e::Capture shot = desk_.Grab(g);
    std::vector<bool> green;
    for (int k = 1; k <= 5; ++k) green.push_back(shot.At(g.x + 5 * k - 3, g.y + 2) == kGaugeGreen);
    return green;
  }

  // Left click in the message box: its middle, or one of three other
  // points inside it.
  void ClickMessageBox(int point = 0) const {
    const Rect m = desk_.Geometry(mbox);
    const int xs[] = {m.width / 2, 15, m.width - 30, m.width / 3};
    const int ys[] = {m.height / 2, 6, m.height - 6, m.height / 3};
    desk_.ClickAt(m.x + xs[point % 4], m.y + ys[point % 4], 1);
  }

  std::vector<WindowId> Popups() const {
    std::vector<WindowId> mine;
    for (WindowId w : desk_.ViewablePopups()) {
      if (desk_.Pid(w) == pid_) mine.push_back(w);
    }
    return mine;
  }

  // Right-clicks the ring (a pixel inside its outline and below the
  // wrestlers), then the message box, until the menu opens; flakes of the
  // confetti may lie over either point.
  bool OpenMenu() const {
    const Rect r = desk_.Geometry(ring);
    const Rect m = desk_.Geometry(mbox);
    const std::vector<std::pair<int, int>> points = {
        {r.x + 10, r.y + 7}, {m.x + m.width / 2, m.y + m.height / 2}, {r.x + 60, r.y + 8}, {m.x + 10, m.y + 10}};
    for (int round = 0; round < 3; ++round) {
      for (const auto& [x, y] : points) {
        if (!desk_.Viewable(mbox) && x >= m.x && x < m.right() && y >= m.y && y < m.bottom()) continue;
        desk_.ClickAt(x, y, 3);
        if (e2e::WaitUntil([&] { return !Popups().empty(); }, 1s)) return true;
      }
    }
    return false;
  }

  // Picks an item of the popup menu by the keyboard: 1 the tally, 2 the
  // version box, 3 exit (separators are skipped).
  bool ChooseMenuItem(int index) const { return OpenMenu() && PickWithKeys(index); }

  // Moves the open menu's highlight down to item `index` and takes it. The
  // menu takes keys once it holds the keyboard, which may be a while after
  // it shows on a loaded machine; each Down is waited for in the menu's
  // picture, and pressed again when it changed nothing.
  bool PickWithKeys(int index) const {
    const auto menus = Popups();
    if (menus.size() != 1) return false;
    desk_.MouseMove(5, 5);  // no item under the pointer
    const Rect r = desk_.Geometry(menus.front());
    for (int i = 0; i < index; ++i) {
      const e2e::Capture before = desk_.Grab(r);
      const auto moved = [&] { return desk_.ChangedSince(before); };
      if (!e2e::ClickUntil([&] { desk_.Key("Down"); }, moved, moved, 15s)) return false;
    }
    desk_.Key("Return");
    return true;
  }

  // State "waits": one click sets the bout up; the face-off figure shows.
  bool SetUpBout() const {
    ClickMessageBox();
    return e2e::WaitUntil([&] { return Shows(disp) && !Shows(boy); }, 10s);
  }

  // State "wait": a click starts the bout; the wrestlers show about a second
  // later. The set-up writes its state word after a last pump, so a click may
  // come too early; the start sequence's first sign is the message box
  // changing ("Click!" goes).
  bool StartBout() const {
    const Rect m = desk_.Geometry(mbox);
    const e2e::Capture before = desk_.Grab(m);
    return e2e::ClickUntil([&] { ClickMessageBox(); }, [&] { return desk_.ChangedSince(before); },
                           [&] { return Shows(boy) && Shows(bear) && !Shows(disp); }, 20s);
  }

  // A fresh x at least 40 pixels from the last, on the low level.
  void Waggle() {
    std::uniform_int_distribution<int> pick(340, 940);
    int x = pick(rng_);
    while (std::abs(x - lastX_) < 40) x = pick(rng_);
    lastX_ = x;
    desk_.MouseMove(x, kLowLevel);
  }

  // Waggles for shoves until poll returns true or the time is up; polls
  // between the moves.
  bool WaggleUntil(const std::function<bool()>& poll, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
      Waggle();
      for (int i = 0; i < 2; ++i) {
        if (poll()) return true;
        std::this_thread::sleep_for(10ms);
      }
    }
    return poll();
  }

  // Plays a started bout to its result: moving once a tick and flicking as
  // soon as gauge box 3 is green, or with the pointer still.
  std::optional<BoutOutcome> PlayBout(std::chrono::milliseconds timeout, bool still = false) {
    BoutOutcome out;
    if (still) {
      const bool ended = e2e::WaitUntil(
          [&] {
            out.winner = PoseOf(boy, {kBoyPushing}) >= 0 ? Side::Boy : Side::Bear;
            return out.winner == Side::Boy || PoseOf(bear, {kBearPushing}) >= 0;
          },
          timeout);
      if (!ended) return std::nullopt;
    } else {
      e2e::TickPlayer tick(desk_, *this,
                           {[&](int x, int y) {
                              desk_.MouseMove(x, y);
                              return true;
                            },
                            [&] { return GaugeBoxGreen(3); }});
      const auto played = tick.PlayBout(timeout);
      if (!played) return std::nullopt;
      out.winner = played->winner == e2e::TickPlayer::Winner::Boy ? Side::Boy : Side::Bear;
      out.flicks = played->flicks;
      out.lastFlickUp = played->lastFlickUp;
    }
    // The loser falls for half a second, then takes the fallen pose.
    const std::vector<int> fallen = out.winner == Side::Boy ? std::vector<int>{kBearFaceDown, kBearOnBack}
                                                            : std::vector<int>{kBoyFaceDown, kBoyOnBack};
    const WindowId loser = out.winner == Side::Boy ? bear : boy;
    e2e::WaitUntil([&] { return PoseOf(loser, fallen) >= 0; }, 2s);
    out.fallen = Clock::now();
    // The landing move may reach the server a moment after the pose: on the
    // ground, or six pixels below it after a push-out.
    const WindowId winner = out.winner == Side::Boy ? boy : bear;
    e2e::WaitUntil(
        [&] {
          out.loserDrop = desk_.Geometry(loser).y - desk_.Geometry(winner).y;
          return out.loserDrop == 0 || out.loserDrop == 6;
        },
        2s);
    out.boyPose = PoseOf(boy, {kBoyReady, kBoyPushing, kBoyFaceDown, kBoyOnBack});
    out.bearPose = PoseOf(bear, {kBearReady, kBearPushing, kBearFaceDown, kBearOnBack});
    return out;
  }

  // After a result: true once the next bout is set up, false once the match
  // has ended (the message box without the face-off figure, the bear gone),
  // nullopt on timeout.
  std::optional<bool> WaitForNextBoutOrMatchEnd(std::chrono::milliseconds timeout) const {
    std::optional<bool> next;
    e2e::WaitUntil(
        [&] {
          if (Shows(disp)) {
            next = true;
          } else if (Shows(mbox) && !Shows(bear) && PoseOf(boy, {kBoyRiding, kBoyFront}) >= 0) {
            next = false;
          }
          return next.has_value();
        },
        timeout);
    return next;
  }

  // Plays a match from state "waits" to its end; the bouts' outcomes, or
  // fewer when something did not come in time.
  std::vector<BoutOutcome> PlayMatch() {
    std::vector<BoutOutcome> bouts;
    if (!SetUpBout()) return bouts;
    for (;;) {
      if (!StartBout()) return bouts;
      auto outcome = PlayBout(60s);
      if (!outcome) return bouts;
      bouts.push_back(*outcome);
      auto next = WaitForNextBoutOrMatchEnd(10s);
      if (next != true) return bouts;
    }
  }

  std::vector<WindowId> ViewableConfetti() const {
    std::vector<WindowId> shown;
    for (WindowId w : desk_.FindByRole("frmRGNCommon")) {
      if (desk_.Viewable(w)) shown.push_back(w);
    }
    return shown;
  }

 private:
  const e2e::Desktop& desk_;
  pid_t pid_;
  std::mt19937 rng_{20261220};
  int lastX_ = 640;
};

class PlayFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    sprites::RGN_LoadData();
    desk.MouseMove(5, 5);
    game = std::make_unique<e2e::Program>(DOSUKOI_EXE);
    player = std::make_unique<Player>(desk, game->pid());
    ASSERT_TRUE(player->FindStage()) << "the stage never appeared";
  }

  void TearDown() override {
    if (HasFailure()) SaveScreenshot(::testing::UnitTest::GetInstance()->current_test_info()->name());
    if (game) game->Kill();
    desk.MouseMove(5, 5);
  }

  void SaveScreenshot(const std::string& name) const {
    std::filesystem::create_directories(DOSUKOI_E2E_OUTPUT_DIR);
    std::string file = name;
    std::replace(file.begin(), file.end(), '/', '_');
    desk.SavePng(std::string(DOSUKOI_E2E_OUTPUT_DIR) + "/play_" + file + ".png");
  }

  // The game's windows anywhere in the tree, by their class.
  std::vector<WindowId> GameWindows() const {
    std::vector<WindowId> mine;
    for (WindowId w : desk.AllWindows()) {
      const std::string cls = desk.StringProperty(w, "WM_CLASS");
      if (cls.rfind("dosukoi", 0) == 0) mine.push_back(w);
    }
    return mine;
  }

  e2e::Desktop desk;
  std::unique_ptr<e2e::Program> game;
  std::unique_ptr<Player> player;
};

using MatchFlowOnDesktop = PlayFixture;

TEST_F(MatchFlowOnDesktop, FirstClickSetsUpTheBoutAndSecondShowsTheWrestlersASecondLater) {
  Player& p = *player;
  // At start-up the boy stands alone, facing the player.
  ASSERT_FALSE(p.Shows(p.disp));
  ASSERT_TRUE(p.Shows(p.boy));
  ASSERT_FALSE(p.Shows(p.bear));

  p.ClickMessageBox();
  ASSERT_TRUE(e2e::WaitUntil([&] { return p.Shows(p.disp); }, 10s)) << "no face-off figure after the first click";
  EXPECT_FALSE(p.Shows(p.boy));
  EXPECT_FALSE(p.Shows(p.bear));
  EXPECT_TRUE(p.Shows(p.mbox));

  // A click that came before the set-up had finished is lost and made again
  // (the call shows first as "Click!" going); times count from the last.
  const e2e::Capture waiting = desk.Grab(desk.Geometry(p.mbox));
  auto clicked = Clock::now();
  double figureWent = -1;
  const Rect m = desk.Geometry(p.mbox);
  ASSERT_TRUE(e2e::ClickUntil(
      [&] {
        // The button goes down after this, once xdotool has started.
        desk.MouseMove(m.x + m.width / 2, m.y + m.height / 2);
        clicked = Clock::now();
        desk.Click(1);
      },
      [&] { return desk.ChangedSince(waiting); },
      [&] {
        // During the call the face-off figure still stands and nobody wrestles.
        if (figureWent < 0 && !p.Shows(p.disp)) figureWent = Seconds(Clock::now() - clicked);
        return p.Shows(p.boy) && p.Shows(p.bear);
      },
      20s))
      << "the wrestlers never showed";
  const double after = Seconds(Clock::now() - clicked);
  EXPECT_FALSE(p.Shows(p.disp));
  EXPECT_GE(figureWent, 0.9) << "the face-off figure went before the call ended";
  EXPECT_GE(after, 0.9);
  EXPECT_LE(after, 1.8);
  EXPECT_TRUE(p.Shows(p.mbox)) << "the message box goes only when the wrestlers meet";
  EXPECT_EQ(p.PoseOf(p.boy, {kBoyReady}), kBoyReady);
  EXPECT_EQ(p.PoseOf(p.bear, {kBearReady}), kBearReady);
}

TEST_F(MatchFlowOnDesktop, ClicksDuringTheBoutChangeNothing) {
  Player& p = *player;
  ASSERT_TRUE(p.SetUpBout());
  ASSERT_TRUE(p.StartBout());
  // The pointer stands still: only the bear steps.
  for (int i = 0; i < 3; ++i) {
    if (!p.Shows(p.mbox)) break;
    p.ClickMessageBox();
    std::this_thread::sleep_for(400ms);
    EXPECT_TRUE(p.Shows(p.boy)) << "click " << i;
    EXPECT_FALSE(p.Shows(p.disp)) << "click " << i << " set a bout up";
  }
}

// The pointer's horizontal reversals move the boy; without them only the
// bear closes the gap. Either way the message box goes at contact, where
// the gap is under 14 pixels.
struct ApproachCase {
  const char* name;
  bool waggle;
};

class ApproachOnDesktop : public PlayFixture, public ::testing::WithParamInterface<ApproachCase> {};

TEST_P(ApproachOnDesktop, BoyStepsOnlyForReversalsAndTheMessageBoxGoesAtContact) {
  Player& p = *player;
  ASSERT_TRUE(p.SetUpBout());
  ASSERT_TRUE(p.StartBout());
  const Rect boy0 = desk.Geometry(p.boy);
  const Rect bear0 = desk.Geometry(p.bear);
  ASSERT_EQ(boy0.y, bear0.y);
  const int ground = boy0.y;

  int boyX = boy0.x, steps = 0, oddSteps = 0, hops = 0, oddHeights = 0;
  bool hopping = false;
  auto poll = [&] {
    const Rect b = desk.Geometry(p.boy);
    if (b.x != boyX) {
      ++steps;
      if (b.x != boyX + 1) ++oddSteps;
      boyX = b.x;
    }
    if (b.y == ground - 2) {
      if (!hopping) ++hops;
      hopping = true;
    } else {
      hopping = false;
      if (b.y != ground) ++oddHeights;
    }
    return !p.Shows(p.mbox);
  };
  bool met = false;
  if (GetParam().waggle) {
    met = p.WaggleUntil(poll, 20s);
  } else {
    met = e2e::WaitUntil(poll, 30s);
  }
  ASSERT_TRUE(met) << "the message box never went";

  // The grapple keeps the gap; the contact tick's last moves may reach the
  // screen just after the message box has gone.
  Rect boy1, bear1;
  int gap = 0;
  e2e::WaitUntil(
      [&] {
        boy1 = desk.Geometry(p.boy);
        bear1 = desk.Geometry(p.bear);
        gap = bear1.x - boy1.x;
        return gap < 14;
      },
      500ms);
  EXPECT_LT(gap, 14);
  EXPECT_GE(gap, 12) << "the gap shrinks by two pixels at most per tick";
  EXPECT_EQ(oddSteps, 0) << "the boy steps one pixel to the right at a time";
  EXPECT_EQ(oddHeights, 0) << "the boy left the ground other than by a two-pixel hop";
  if (GetParam().waggle) {
    EXPECT_GT(boy1.x, boy0.x) << "the boy never stepped";
    EXPECT_GT(hops, 0) << "no hop seen";
    EXPECT_GE(hops, steps - 1) << "every step comes with a hop";
  } else {
    EXPECT_EQ(boy1.x, boy0.x) << "the boy stepped without any reversal of the pointer";
    EXPECT_EQ(hops, 0);
    EXPECT_LT(bear1.x, bear0.x);
  }
  // The wrestlers keep their ready poses into the grapple.
  EXPECT_EQ(p.PoseOf(p.boy, {kBoyReady}), kBoyReady);
  EXPECT_EQ(p.PoseOf(p.bear, {kBearReady}), kBearReady);
}

INSTANTIATE_TEST_SUITE_P(Pointer, ApproachOnDesktop,
                         ::testing::Values(ApproachCase{"Waggled", true}, ApproachCase{"Still", false}),
                         [](const auto& c) { return std::string(c.param.name); });

using GrappleOnDesktop = PlayFixture;

// A move every tick that turns into a flick as soon as the gauge shows three
// boxes finishes each bout, and so does the bear when the pointer stands
// still: the winner pushes, the loser lies fallen; after three bouts the
// match ends with the message box and no face-off figure.
struct MatchCase {
  const char* name;
  bool still;
};

class MatchOnDesktop : public PlayFixture, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(MatchOnDesktop, ScriptedMouseFinishesBoutsAndCompletesAMatch) {
  Player& p = *player;
  const bool still = GetParam().still;
  ASSERT_TRUE(p.SetUpBout());
  std::vector<BoutOutcome> bouts;
  for (int bout = 1; bout <= 3; ++bout) {
    SCOPED_TRACE("bout " + std::to_string(bout));
    ASSERT_TRUE(p.StartBout()) << "the bout did not start";
    auto outcome = p.PlayBout(60s, still);
    ASSERT_TRUE(outcome) << "no result within a minute";
    if (bout == 1) SaveScreenshot(std::string("bout_result_") + GetParam().name);
    // A push-out lands the loser six pixels below the ground, on his back;
    // a throw (the flick up) or a slap-down (the flick down) on the ground.
    const bool pushedOut = outcome->loserDrop == 6;
    if (!pushedOut) {
      EXPECT_EQ(outcome->loserDrop, 0);
    }
    if (outcome->winner == Side::Boy) {
      EXPECT_EQ(outcome->boyPose, kBoyPushing);
      if (pushedOut) {
        EXPECT_EQ(outcome->bearPose, kBearOnBack);
      } else {
        ASSERT_GT(outcome->flicks, 0) << "the bear fell on the ground without a flick";
        EXPECT_EQ(outcome->bearPose, outcome->lastFlickUp ? kBearOnBack : kBearFaceDown)
            << "the last flick went " << (outcome->lastFlickUp ? "up" : "down");
      }
    } else {
      EXPECT_EQ(outcome->bearPose, kBearPushing);
      if (pushedOut) {
        EXPECT_EQ(outcome->boyPose, kBoyOnBack);
      } else {
        EXPECT_TRUE(outcome->boyPose == kBoyFaceDown || outcome->boyPose == kBoyOnBack) << outcome->boyPose;
      }
    }
    bouts.push_back(*outcome);
    // The result shows in the message box a second after the fall, the
    // next bout's set-up two seconds later; the figures stay as they fell.
    EXPECT_TRUE(e2e::WaitUntil([&] { return p.Shows(p.mbox); }, 3s)) << "no result in the message box";
    const double result = Seconds(Clock::now() - outcome->fallen);
    EXPECT_GE(result, 0.8);
    EXPECT_LE(result, 1.6);
    EXPECT_FALSE(p.Shows(p.disp));
    EXPECT_GE(
        p.PoseOf(outcome->winner == Side::Boy ? p.bear : p.boy, {kBoyFaceDown, kBoyOnBack, kBearFaceDown, kBearOnBack}),
        0)
        << "the loser got up before the next set-up";
    auto next = p.WaitForNextBoutOrMatchEnd(8s);
    ASSERT_TRUE(next.has_value()) << "neither a next bout nor the match end came";
    EXPECT_EQ(*next, bout < 3) << "a match is three bouts";
    if (!*next) break;
    const double setUp = Seconds(Clock::now() - outcome->fallen);
    EXPECT_GE(setUp, 2.8);
    EXPECT_LE(setUp, 4.0);
  }
  ASSERT_EQ(bouts.size(), 3u);
  const int wins = int(std::count_if(bouts.begin(), bouts.end(), [](const auto& b) { return b.winner == Side::Boy; }));
  if (still) {
    EXPECT_EQ(wins, 0) << "the boy won without a shove";
  } else {
    EXPECT_GE(wins, 1) << "the gauge-watching flick never won a bout";
  }
  EXPECT_TRUE(p.Shows(p.mbox));
  EXPECT_FALSE(p.Shows(p.disp));
  EXPECT_FALSE(p.Shows(p.bear));
  SaveScreenshot(std::string("match_end_") + GetParam().name);
  if (wins == 3) {
    EXPECT_EQ(p.PoseOf(p.boy, {kBoyRiding}), kBoyRiding);
    EXPECT_TRUE(e2e::WaitUntil([&] { return !p.ViewableConfetti().empty(); }, 6s)) << "no celebration after 3-0";
    SaveScreenshot("celebration");
    // It has no time limit; the next click sets up a new match's first bout
    // and the confetti goes.
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(p.ViewableConfetti().size(), 3u);
    EXPECT_FALSE(p.Shows(p.disp));
    // A flake may lie over the point clicked; then another point is tried.
    bool ended = false;
    for (int i = 0; i < 4 && !ended; ++i) {
      p.ClickMessageBox(i);
      ended = e2e::WaitUntil([&] { return p.Shows(p.disp) && p.ViewableConfetti().empty(); }, 1500ms);
    }
    EXPECT_TRUE(ended) << "clicks on the message box did not end the celebration";
    // They go once the click's set-up has returned to the celebration's loop.
    EXPECT_TRUE(e2e::WaitUntil([&] { return desk.FindByRole("frmRGNCommon").empty(); }, 5s))
        << "confetti windows left behind";
  } else {
    EXPECT_EQ(p.PoseOf(p.boy, {kBoyFront}), kBoyFront);
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(p.ViewableConfetti().empty()) << "a celebration after " << wins << " wins";
  }
}

INSTANTIATE_TEST_SUITE_P(Pointer, MatchOnDesktop,
                         ::testing::Values(MatchCase{"MovedOnceATick", false}, MatchCase{"Still", true}),
                         [](const auto& c) { return std::string(c.param.name); });

// Each unanswered advance of the boy pushes both wrestlers a pixel to the
// right and lights one more box; an advance of the bear pushes them left and
// clears the gauge.
TEST_F(GrappleOnDesktop, GaugeShowsTheBoysUnansweredAdvances) {
  Player& p = *player;
  ASSERT_TRUE(p.SetUpBout());
  ASSERT_TRUE(p.StartBout());
  ASSERT_TRUE(p.WaggleUntil([&] { return !p.Shows(p.mbox); }, 20s)) << "the wrestlers never met";
  ASSERT_EQ(p.GaugeBoxes(), std::vector<bool>(5, false)) << "the approach lit the gauge";

  int boyX = desk.Geometry(p.boy).x;
  const int gap = desk.Geometry(p.bear).x - boyX;
  int streak = 0, boyAdvances = 0, checks = 0;
  // The window manager applies the moves, so they may reach the screen a
  // little after the gauge's paint or one wrestler after the other; a
  // mismatch only counts when it lasts.
  std::optional<Clock::time_point> mismatchSince;
  auto poll = [&] {
    if (p.PoseOf(p.boy, {kBoyReady}) < 0 || p.PoseOf(p.bear, {kBearReady}) < 0) return true;  // the bout ended
    const int x = desk.Geometry(p.boy).x, bx = desk.Geometry(p.bear).x;
    const std::vector<bool> boxes = p.GaugeBoxes();
    if (x != boyX) {
      EXPECT_EQ(std::abs(x - boyX), 1) << "one advance at a time";
      if (x > boyX) {
        ++streak, ++boyAdvances;
      } else {
        streak = 0;
      }
      boyX = x;
    }
    std::vector<bool> expected(5, false);
    for (int k = 0; k < std::min(streak, 5); ++k) expected[std::size_t(k)] = true;
    if (bx - x == gap && boxes == expected) {
      mismatchSince.reset();
      ++checks;
    } else if (!mismatchSince) {
      mismatchSince = Clock::now();
    } else if (Clock::now() - *mismatchSince > 250ms) {
      EXPECT_EQ(bx - x, gap) << "the wrestlers moved apart or together";
      EXPECT_EQ(boxes, expected) << "after " << streak << " unanswered advances";
    }
    return HasFailure();
  };
  p.WaggleUntil(poll, 8s);
  EXPECT_GT(boyAdvances, 0);
  EXPECT_GT(checks, 10);
}

using VersionBoxOnDesktop = PlayFixture;

TEST_F(VersionBoxOnDesktop, MenuOpensItCentredWithItsTextsAndEnterClosesIt) {
  Player& p = *player;
  ASSERT_TRUE(desk.FindByRole("frm_Version").empty());
  ASSERT_TRUE(p.ChooseMenuItem(2)) << "no menu";
  auto box = desk.WaitForViewable("frm_Version", 5s);
  ASSERT_TRUE(box) << "no version box";
  EXPECT_TRUE(e2e::WaitUntil([&] { return p.Popups().empty(); }, 2s)) << "the menu stayed open";

  EXPECT_EQ(desk.StringProperty(*box, "_NET_WM_NAME"), "バージョン情報");
  EXPECT_TRUE(Contains(desk.NetWmState(*box), "_NET_WM_STATE_SKIP_TASKBAR"));

  // The box is placed by its client area, which sits in the middle of the
  // screen; the window manager's frame adds its title bar above it.
  const Rect screen = desk.Screen();
  Rect client, frame;
  e2e::WaitUntil(
      [&] {
        client = desk.Geometry(*box);
        frame = desk.Geometry(desk.TopLevel(*box));
        return std::abs(2 * client.x + client.width - screen.width) <= 2 &&
               std::abs(2 * client.y + client.height - screen.height) <= 2;
      },
      10s);
  EXPECT_NEAR(client.x + client.width / 2.0, screen.width / 2.0, 1) << "client " << client;
  EXPECT_NEAR(client.y + client.height / 2.0, screen.height / 2.0, 1) << "client " << client;
  EXPECT_EQ(client.width, 263);
  EXPECT_EQ(client.height, 75);
  // The frame holds the client: borders left and right alike, its title
  // above, and it is centred across the screen.
  EXPECT_NEAR(frame.x + frame.width / 2.0, screen.width / 2.0, 2) << "frame " << frame;
  EXPECT_EQ(frame.x + frame.right(), client.x + client.right()) << "frame " << frame << " client " << client;
  EXPECT_LE(frame.y, client.y);
  EXPECT_GE(frame.bottom(), client.bottom());

  // Every text area holds ink, darker than the light background: the name, the
  // version, the notice and the button's caption. The box may be painted a
  // while after it maps; the last reading is judged.
  e2e::Capture shot = desk.Grab(client);
  struct Area {
    const char* what;
    Rect r;  // pixels inside the client area
  };
  const Area areas[] = {{"product name", {56, 8, 145, 19}},
                        {"version", {88, 35, 101, 19}},
                        {"notice", {52, 62, 185, 15}},
                        {"OK button", {205, 32, 53, 23}}};
  auto ink = [&](const Rect& r) {
    int dark = 0;
    for (int y = r.y; y < std::min(r.bottom(), client.height); ++y) {
      for (int x = r.x; x < std::min(r.right(), client.width); ++x) {
        const std::uint32_t c = shot.At(client.x + x, client.y + y);
        dark += ((c >> 16 & 0xff) < 0xa0 && (c >> 8 & 0xff) < 0xa0 && (c & 0xff) < 0xa0);
      }
    }
    return dark;
  };
  e2e::WaitUntil(
      [&] {
        shot = desk.Grab(client);
        return std::all_of(std::begin(areas), std::end(areas), [&](const Area& a) { return ink(a.r) > 10; });
      },
      10s);
  for (const Area& a : areas) EXPECT_GT(ink(a.r), 10) << "no text in the " << a.what;
  SaveScreenshot("version_box");

  desk.Key("Return");
  EXPECT_TRUE(e2e::WaitUntil(
      [&] {
        const auto all = desk.FindByRole("frm_Version");
        return std::none_of(all.begin(), all.end(), [&](WindowId w) { return desk.Viewable(w); });
      },
      3s))
      << "Enter did not close the version box";
  EXPECT_TRUE(game->Running());
  // The stage carries on: the menu opens again.
  EXPECT_TRUE(p.OpenMenu());
  desk.Key("Escape");
}

// Exit from the menu in every phase of the game: the process ends within a
// second and leaves no window behind.
enum class Phase { Waiting, Approach, Grapple, Celebration };

struct ExitCase {
  const char* name;
  Phase phase;
};

class ExitOnDesktop : public PlayFixture, public ::testing::WithParamInterface<ExitCase> {
 protected:
  // Plays matches until one ends in a clean sweep and the confetti falls;
  // a bout the bear wins means another match.
  void ReachCelebration() {
    Player& p = *player;
    const auto deadline = Clock::now() + 240s;
    int matches = 0, boutsWon = 0, boutsLost = 0;
    while (Clock::now() < deadline) {
      const auto bouts = p.PlayMatch();
      ++matches;
      ASSERT_EQ(bouts.size(), 3u) << "match " << matches << " stopped after " << bouts.size()
                                  << " bouts: a bout did not start, end or lead on in time";
      const auto won = std::count_if(bouts.begin(), bouts.end(), [](const auto& b) { return b.winner == Side::Boy; });
      boutsWon += int(won);
      boutsLost += int(3 - won);
      if (won == 3) {
        ASSERT_TRUE(e2e::WaitUntil([&] { return !p.ViewableConfetti().empty(); }, 10s)) << "no confetti after 3-0";
        return;
      }
      ASSERT_TRUE(e2e::WaitUntil([&] { return p.Shows(p.mbox); }, 5s)) << "no message box after the match";
    }
    FAIL() << "no 3-0 match in " << matches << " matches (" << boutsWon << " bouts won, " << boutsLost
           << " lost): the player that moves once a tick no longer wins";
  }
};

TEST_P(ExitOnDesktop, ExitEndsTheProgramAtOnceAndLeavesNoWindow) {
  Player& p = *player;
  switch (GetParam().phase) {
    case Phase::Waiting: break;
    case Phase::Approach:
      ASSERT_TRUE(p.SetUpBout());
      ASSERT_TRUE(p.StartBout());
      std::this_thread::sleep_for(600ms);
      ASSERT_TRUE(p.Shows(p.mbox)) << "the wrestlers met already";
      break;
    case Phase::Grapple:
      // With the pointer still the bear alone closes the gap.
      ASSERT_TRUE(p.SetUpBout());
      ASSERT_TRUE(p.StartBout());
      ASSERT_TRUE(e2e::WaitUntil([&] { return !p.Shows(p.mbox); }, 30s)) << "the wrestlers never met";
      std::this_thread::sleep_for(300ms);
      break;
    case Phase::Celebration: ASSERT_NO_FATAL_FAILURE(ReachCelebration()); break;
  }
  ASSERT_FALSE(GameWindows().empty());
  ASSERT_TRUE(game->Running());
  ASSERT_TRUE(p.OpenMenu()) << "no menu";
  ASSERT_TRUE(p.PickWithKeys(3)) << "the menu took no keys";
  const auto chosen = Clock::now();
  EXPECT_TRUE(e2e::WaitUntil([&] { return !game->Running(); }, 1s)) << "still running a second after 終了";
  EXPECT_LE(Seconds(Clock::now() - chosen), 1.0);
  EXPECT_EQ(game->ExitStatus(), 0);
  desk.Sync();
  EXPECT_TRUE(e2e::WaitUntil([&] { return GameWindows().empty(); }, 1s))
      << GameWindows().size() << " windows of the game remain";
}

INSTANTIATE_TEST_SUITE_P(Phases, ExitOnDesktop,
                         ::testing::Values(ExitCase{"Waiting", Phase::Waiting}, ExitCase{"Approach", Phase::Approach},
                                           ExitCase{"Grapple", Phase::Grapple},
                                           ExitCase{"Celebration", Phase::Celebration}),
                         [](const auto& c) { return std::string(c.param.name); });

}  // namespace
