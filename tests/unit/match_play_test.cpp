// Whole matches, from the first click on the message box to the result or
// the celebration, with a scripted hand on the mouse and scripted dice.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "bout/bout.h"
#include "game_fixture.h"
#include "platform/numbers.h"

namespace {

using testing_support::GameTest;

constexpr double kTpp = 15;

enum class Flick { None, Up, Down };

// How one bout is played.
struct BoutPlan {
  bool boyWaggles;        // reverses the mouse between every two samples
  Flick flick;            // once his streak reaches three
  bool bearPushes;        // steps every approach tick, shoves every grapple tick
  double bearFinishRoll;  // drawn at a streak of five
};

class MatchPlay : public GameTest {
 protected:
  void SetUp() override {
    sim.SetCursor({x_, y_});
    Start();
    // The hand moves and the dice are loaded between samples: just before
    // each tick that will run (one arriving during a running tick is dropped).
    Before(*g.FrmBase.Timer2, g.inTimer2, [this] { BeforeApproachTick(); });
    Before(*g.FrmBase.Timer1, g.inTimer1, [this] { BeforeGrappleTick(); });
  }

  void Before(plat::Timer& timer, const bool& running, std::function<void()> hand) {
    auto tick = timer.Tick;
    timer.Tick = [this, &running, hand, tick] {
      if (!running) {
        // Every earlier tick drew exactly the numbers dealt for it.
        if (sim.RandomDraws() != dealt_) ++misdealt_;
        hand();
      }
      tick();
    };
  }
  void Waggle() {
    x_ = x_ == 400 ? 600 : 400;
    sim.SetCursor({x_, y_});
  }
  void Deal(double v) {
    sim.ScriptRandom({v});
    ++dealt_;
  }
  void BeforeApproachTick() {
    if (plan_.boyWaggles) Waggle();
    Deal(plan_.bearPushes ? 0.9 : 0.0);
  }
  void BeforeGrappleTick() {
    if (plan_.flick != Flick::None && g.nBoyStreak >= 3) {
      y_ += plan_.flick == Flick::Up ? -200 : 200;
      sim.SetCursor({x_, y_});
      return;  // the bout ends before anything is drawn
    }
    if (plan_.boyWaggles) Waggle();
    if (g.nBearStreak == 5) {
      Deal(plan_.bearFinishRoll);
      if (plat::Int(plan_.bearFinishRoll * 3) != 0) return;
    }
    Deal(plan_.bearPushes ? 0.99 : 0.0);
  }

  // Clicks the bout set up before and plays it until its result is in.
  void PlayBout(const BoutPlan& plan) {
    plan_ = plan;
    ASSERT_EQ(g.sMatchState, stage::MatchState::Wait);
    bearPowers_.push_back(g.nBearPower);
    ClickMbox(sim.Now());
    bool started = false;
    for (int i = 0; i < 1000; ++i) {
      sim.RunFor(100);
      if (g.sMatchState == stage::MatchState::Play) {
        started = true;
      } else if (started) {
        return;
      }
    }
    FAIL() << "the bout did not end";
  }

  void FirstClick() {
    ClickMbox(sim.Now());
    sim.RunFor(1);
  }

  // How each bout ended: the loser's last pose and resting top before the
  // announcement of the winner.
  struct Result {
    std::string text;
    std::string loser;
    const plat::Picture* loserPicture;
    double loserTop;
    friend bool operator==(const Result&, const Result&) = default;
  };
  std::vector<Result> Results() const {
    std::vector<Result> out;
    const plat::Picture* picture[2] = {nullptr, nullptr};
    double top[2] = {0, 0};
    for (const sim::Record& r : sim.History()) {
      const int who = r.state.name == "frmPlayer" ? 0 : r.state.name == "frmCom" ? 1 : -1;
      if (who >= 0 && r.what == "picture") picture[who] = r.state.picture;
      if (who >= 0 && r.what == "move") top[who] = r.state.top;
      if (r.state.name == "FrmMbox" && r.what == "label:Label1") {
        const std::string text = r.state.labelCaptions.at("Label1");
        if (text == "栗之助の勝ち") out.push_back({text, "frmCom", picture[1], top[1]});
        if (text == "熊さんの勝ち") out.push_back({text, "frmPlayer", picture[0], top[0]});
      }
    }
    return out;
  }
  const plat::Picture* PoseOf(int pose) { return g.frm_RGN_Picture.pPicture(sim, pose).get(); }

  BoutPlan plan_{};
  int x_ = 400, y_ = 400;
  int dealt_ = 0;
  int misdealt_ = 0;
  std::vector<std::int32_t> bearPowers_;
};

TEST_F(MatchPlay, CleanSweepEndsInTheCelebrationUntilTheNextClick) {
  FirstClick();
  const std::size_t firstCaption = Captions().size() - 1;
  PlayBout({true, Flick::Up, false, 0});    // thrown
  PlayBout({true, Flick::Down, false, 0});  // slapped down
  // Pushed out, and the celebration, which lasts until a click.
  const std::int64_t clickAt = sim.Now() + 60000;
  ClickMbox(clickAt);
  PlayBout({true, Flick::None, false, 0});

  std::vector<std::string> texts = CaptionTexts();
  texts.erase(texts.begin(), texts.begin() + std::ptrdiff_t(firstCaption));
  EXPECT_EQ(texts, (std::vector<std::string>{"一回目", "はっけよい", "のこった！", "栗之助の勝ち", "二回目",
                                             "はっけよい", "のこった！", "栗之助の勝ち", "三回目", "はっけよい",
                                             "のこった！", "栗之助の勝ち", "栗之助全勝", "つよいぞ栗之助", "一回目"}));
  EXPECT_EQ(bearPowers_, (std::vector<std::int32_t>{6, 5, 4}));
  const std::vector<Result> expected = {
      {"栗之助の勝ち", "frmCom", PoseOf(sprites::kBearOnBack), double(g.nGroundTop)},
      {"栗之助の勝ち", "frmCom", PoseOf(sprites::kBearFaceDown), double(g.nGroundTop)},
      {"栗之助の勝ち", "frmCom", PoseOf(sprites::kBearOnBack), g.nGroundTop + 6 * kTpp},
  };
  EXPECT_EQ(Results(), expected);

  // The celebration ran until the click, which set up a new match's first bout.
  const auto captions = Captions();
  const auto sweep =
      std::find_if(captions.begin(), captions.end(), [](const auto& c) { return c.second == "つよいぞ栗之助"; });
  ASSERT_NE(sweep, captions.end());
  EXPECT_LT(sweep->first, clickAt);
  EXPECT_GE(captions.back().first, clickAt);
  EXPECT_LT(captions.back().first, clickAt + 200);
  EXPECT_EQ(g.sMatchState, stage::MatchState::Wait);
  EXPECT_EQ(g.frmMenu.mSyouhai, " 0勝 0負");
  EXPECT_TRUE(sim.EnabledTimers().empty());
  EXPECT_EQ(misdealt_, 0) << "the phases drew other numbers than the rules say";
}

TEST_F(MatchPlay, LosingMatchEndsWithTheTallyInTheMessageBox) {
  FirstClick();
  const std::size_t firstCaption = Captions().size() - 1;
  PlayBout({false, Flick::None, true, 0.5});  // the bear throws at five
  PlayBout({true, Flick::Up, false, 0});      // the boy throws
  PlayBout({false, Flick::None, true, 0.0});  // the bear goes on and pushes him out

  std::vector<std::string> texts = CaptionTexts();
  texts.erase(texts.begin(), texts.begin() + std::ptrdiff_t(firstCaption));
  EXPECT_EQ(texts, (std::vector<std::string>{"一回目", "はっけよい", "のこった！", "熊さんの勝ち", "二回目",
                                             "はっけよい", "のこった！", "栗之助の勝ち", "三回目", "はっけよい",
                                             "のこった！", "熊さんの勝ち", " 1勝 2負"}));
  EXPECT_EQ(bearPowers_, (std::vector<std::int32_t>{6, 5, 4}));
  const std::vector<Result> expected = {
      {"熊さんの勝ち", "frmPlayer", PoseOf(sprites::kBoyOnBack), double(g.nGroundTop)},
      {"栗之助の勝ち", "frmCom", PoseOf(sprites::kBearOnBack), double(g.nGroundTop)},
      {"熊さんの勝ち", "frmPlayer", PoseOf(sprites::kBoyOnBack), g.nGroundTop + 6 * kTpp},
  };
  EXPECT_EQ(Results(), expected);

  EXPECT_EQ(g.sMatchState, stage::MatchState::Waits);
  EXPECT_EQ(g.nWins, 0);
  EXPECT_EQ(g.nLosses, 0);
  EXPECT_EQ(sim.State("frmPlayer")->picture, PoseOf(sprites::kBoyFront));
  EXPECT_FALSE(sim.State("frmCom")->visible);
  EXPECT_TRUE(sim.EnabledTimers().empty());
  EXPECT_EQ(misdealt_, 0) << "the phases drew other numbers than the rules say";
  EXPECT_EQ(sim.RandomDraws(), dealt_) << "the last tick drew other numbers than the rules say";
}

}  // namespace
