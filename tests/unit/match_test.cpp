/*
 * Drives a match from bout to bout with clicks on the message box and results handed straight to
 * EndBout, so no wrestling has to be played out. One click sets a bout up (Waits to Wait) and the
 * next starts it (Wait to Play). EndBout announces the winner, then sets up the next bout itself,
 * ends the match with a tally or celebrates a sweep. Both EndBout and the start sequence move the
 * simulated clock through their own pauses and deliver queued events when they pump, so clicks and
 * checks meant to land inside such a call must be queued before it.
 */
#include <gtest/gtest.h>

#include "game_fixture.h"
#include "platform/numbers.h"

namespace {

using testing_support::GameTest;
constexpr bout::Winner kPlayer = bout::Winner::Player;
constexpr bout::Winner kCom = bout::Winner::Com;

class MatchFlow : public GameTest {
 protected:
  // Sets up the next bout with a click on the message box, as the player does.
  void SetUpBoutByClick() {
    // The click is merely queued here; RunFor(1) delivers it. The game must be in Waits, because
    // in Wait the same click would start the bout.
    ClickMbox(sim.Now());
    sim.RunFor(1);
    ASSERT_EQ(g.sMatchState, stage::MatchState::Wait);
  }
  // Plays out results as the grapple reports them.
  void Results(std::initializer_list<bout::Winner> winners) {
    // After the first or second result EndBout returns with the next bout set up, 3000 ms later on
    // the simulated clock. A third straight win returns after a click, which has to be queued
    // beforehand.
    for (bout::Winner w : winners) stage::EndBout(g, w);
  }
  bool Shows(const char* form) { return sim.State(form)->visible; }
};

TEST_F(MatchFlow, AMatchHasThreeBoutsWithRisingBearStrength) {
  Start();
  SetUpBoutByClick();
  EXPECT_EQ(Label1(), "一回目");
  // nBearPower counts down as the bouts go on, 6, 5, 4, whoever won the bout before.
  EXPECT_EQ(g.nBearPower, 6);
  EXPECT_TRUE(Shows("FrmDisp"));
  EXPECT_FALSE(Shows("frmPlayer"));
  EXPECT_FALSE(Shows("frmCom"));
  // Label2 is on show while a click is awaited, in Waits and Wait, and hidden during play.
  EXPECT_TRUE(g.FrmMbox.Label2->Visible());
  stage::EndBout(g, bout::Winner::Player);
  EXPECT_EQ(Label1(), "二回目");
  EXPECT_EQ(g.nBearPower, 5);
  EXPECT_EQ(g.sMatchState, stage::MatchState::Wait);
  stage::EndBout(g, bout::Winner::Com);
  EXPECT_EQ(Label1(), "三回目");
  EXPECT_EQ(g.nBearPower, 4);
  EXPECT_EQ(g.frmMenu.mSyouhai, " 1勝 1負");
}

TEST_F(MatchFlow, BoutSetUpResetsStreaksGaugeAndPlacesTheWrestlersHidden) {
  Start();
  g.nBoyStreak = 4;
  g.nBearStreak = 0;
  // Leaves the gauge 315 twips wide, as if a bout had been fought, so that the reset to 15 can be
  // seen.
  g.frmPow.Picture1->SetWidth(21 * 15);
  SetUpBoutByClick();
  EXPECT_EQ(g.nBoyStreak, 0);
  EXPECT_EQ(g.nBearStreak, 0);
  EXPECT_DOUBLE_EQ(g.frmPow.Picture1->Width(), 15);
  // Taking 480 as the boy's width, his right edge lands at half + 60 and the bear's left edge at
  // half - 60, an overlap of 120 twips. On a screen of 1024 pixels at 15 twips, half is 7680, the
  // boy stands at 7260 and the bear at 7620.
  const double half = plat::Halve(stage::ScreenWidth(g));
  EXPECT_DOUBLE_EQ(g.frmPlayer->Left(), half - 480 + 60);
  EXPECT_DOUBLE_EQ(g.frmCom->Left(), half - 60);
  EXPECT_EQ(g.frmPlayer->Top(), g.nGroundTop);
  EXPECT_EQ(g.frmCom->Top(), g.nGroundTop);
}

struct Result {
  std::vector<bout::Winner> winners;
  // The leading space is part of the expected text.
  const char* tally;
  friend void PrintTo(const Result& r, std::ostream* os) { *os << r.tally; }
};

class NonSweep : public MatchFlow, public ::testing::WithParamInterface<Result> {};

TEST_P(NonSweep, EndsWithTheFinalTallyInTheMessageBox) {
  Start();
  SetUpBoutByClick();
  for (bout::Winner w : GetParam().winners) stage::EndBout(g, w);
  EXPECT_EQ(Label1(), GetParam().tally);
  EXPECT_TRUE(g.FrmMbox.Label2->Visible());
  EXPECT_EQ(g.sMatchState, stage::MatchState::Waits);
  // The counters are already cleared for the next match, so the tally lives on in the caption and
  // in mSyouhai alone.
  EXPECT_EQ(g.nWins, 0);
  EXPECT_EQ(g.nLosses, 0);
  EXPECT_FALSE(Shows("frmCom"));
  // The boy in his front pose, centred, on the ground line.
  EXPECT_EQ(sim.State("frmPlayer")->picture, g.frm_RGN_Picture.pPicture(sim, sprites::kBoyFront).get());
  EXPECT_EQ(g.frmPlayer->Top(), g.nGroundTop);
  EXPECT_TRUE(g.colSnow.empty());
  // The menu keeps the final tally until the next set-up rewrites it.
  EXPECT_EQ(g.frmMenu.mSyouhai, GetParam().tally);
  SetUpBoutByClick();
  EXPECT_EQ(g.frmMenu.mSyouhai, " 0勝 0負");
  EXPECT_EQ(Label1(), "一回目");
  EXPECT_EQ(g.nBearPower, 6);
}

// Two, one and no wins. Three wins would enter the celebration, which waits for a click this test
// does not queue.
INSTANTIATE_TEST_SUITE_P(Results, NonSweep,
                         ::testing::Values(Result{{kPlayer, kPlayer, kCom}, " 2勝 1負"},
                                           Result{{kCom, kPlayer, kCom}, " 1勝 2負"},
                                           Result{{kCom, kCom, kCom}, " 0勝 3負"}));

TEST_F(MatchFlow, ResultsAreAnnouncedAfterOneSecondAndTheNextBoutFollowsTwoSecondsLater) {
  Start();
  SetUpBoutByClick();
  const std::int64_t t0 = sim.Now();
  stage::EndBout(g, bout::Winner::Player);
  stage::EndBout(g, bout::Winner::Com);
  // The first call announces at +1000 and sets up the next bout at +3000, where it returns; the
  // second call starts from there, giving 4000 and 6000.
  EXPECT_EQ(CaptionAfter(t0, "栗之助の勝ち"), 1000);
  EXPECT_EQ(CaptionAfter(t0, "二回目"), 3000);
  EXPECT_EQ(CaptionAfter(t0, "熊さんの勝ち"), 4000);
  EXPECT_EQ(CaptionAfter(t0, "三回目"), 6000);
}

TEST_F(MatchFlow, StartSequenceCallsAndThenShowsTheWrestlers) {
  Start();
  SetUpBoutByClick();
  const std::int64_t t0 = sim.Now();
  ClickMbox(t0);
  sim.RunFor(1);
  const auto captions = Captions();
  ASSERT_GE(captions.size(), 2u);
  EXPECT_EQ(captions[captions.size() - 2].second, "はっけよい");
  EXPECT_EQ(captions.back().second, "のこった！");
  // RunFor(1) covers the whole second because the handler's pause advances the clock itself.
  EXPECT_EQ(captions.back().first - captions[captions.size() - 2].first, 1000);
  EXPECT_EQ(g.sMatchState, stage::MatchState::Play);
  EXPECT_FALSE(g.FrmMbox.Label2->Visible());
  EXPECT_FALSE(Shows("FrmDisp"));
  EXPECT_TRUE(Shows("frmPlayer"));
  EXPECT_TRUE(Shows("frmCom"));
  // Timer2 runs the approach and Timer1 the grapple, so a fresh bout starts with Timer2 alone.
  EXPECT_TRUE(g.FrmBase.Timer2->Enabled());
  EXPECT_FALSE(g.FrmBase.Timer1->Enabled());
}

TEST_F(MatchFlow, CleanSweepCelebratesUntilTheNextClick) {
  Start();
  SetUpBoutByClick();
  Results({kPlayer, kPlayer});
  // Baseline taken before any confetti exists, for the region counts at the end.
  const int stageRegions = sim.WindowOwnedRegionCount();
  // The click comes long after the celebration began.
  const std::int64_t clickAt = sim.Now() + 3000 + 2000 + 20000;
  ClickMbox(clickAt);
  const std::int64_t t0 = sim.Now();
  stage::EndBout(g, bout::Winner::Player);

  EXPECT_EQ(CaptionAfter(t0, "栗之助全勝"), 3000);
  EXPECT_EQ(CaptionAfter(t0, "つよいぞ栗之助"), 5000);

  // The confetti fell: three flake windows in red, green and blue were shown.
  const auto flakes = sim.States("frmRGNCommon");
  // EndBout has returned and the windows are unloaded by now; their records still hold the last
  // colour, size and position.
  ASSERT_EQ(flakes.size(), 3u);
  EXPECT_EQ(flakes[0]->backColor, plat::RGB(255, 0, 0));
  EXPECT_EQ(flakes[1]->backColor, plat::RGB(0, 255, 0));
  EXPECT_EQ(flakes[2]->backColor, plat::RGB(0, 0, 255));
  int moves = 0;
  for (const sim::Record& r : sim.HistoryOf("frmRGNCommon"))
    if (r.what == "region") ++moves;
  // The fall shows as new window regions, counted over the three windows together: more than 300,
  // or over 100 per flake on average.
  EXPECT_GT(moves, 3 * 100);
  // Over the area above the ring, centred on the screen.
  EXPECT_DOUBLE_EQ(flakes[0]->width, 148 * 15);
  EXPECT_DOUBLE_EQ(flakes[0]->height, 85 * 15);
  EXPECT_DOUBLE_EQ(flakes[0]->top + flakes[0]->height, stage::GetWorkBottom(g));

  // The click ended it: a new match's first bout is set up, the confetti is
  // gone and no region is left behind.
  EXPECT_GE(sim.Now(), clickAt);
  EXPECT_LT(sim.Now(), clickAt + 200);
  EXPECT_EQ(g.sMatchState, stage::MatchState::Wait);
  EXPECT_EQ(Label1(), "一回目");
  EXPECT_EQ(g.frmMenu.mSyouhai, " 0勝 0負");
  EXPECT_TRUE(g.colSnow.empty());
  for (const auto* f : flakes) EXPECT_FALSE(f->loaded);
  EXPECT_EQ(sim.WindowOwnedRegionCount(), stageRegions);
  // Comparing the live count with the window-owned baseline also catches a region that is still
  // alive but belongs to no window.
  EXPECT_EQ(sim.LiveRegionCount(), stageRegions);
}

TEST_F(MatchFlow, AfterASweepTheRidingBoyStandsOnTheSameGround) {
  Start();
  SetUpBoutByClick();
  Results({kPlayer, kPlayer});
  // 510 is the standing boy's height. The riding picture is 735 high, so its top must be 225 twips
  // above nGroundTop for the feet to stay on the same line.
  const double groundBottom = g.nGroundTop + 510.0;
  // Runs inside EndBout, between the celebration's start at +5000 and the click at +7000 that ends
  // it.
  sim.At(sim.Now() + 6000, [&] {
    EXPECT_EQ(sim.State("frmPlayer")->picture, g.frm_RGN_Picture.pPicture(sim, sprites::kBoyRiding).get());
    EXPECT_DOUBLE_EQ(g.frmPlayer->Top() + g.frmPlayer->Height(), groundBottom);
    EXPECT_DOUBLE_EQ(g.frmPlayer->Height(), 735);
    EXPECT_FALSE(Shows("frmCom"));
    EXPECT_TRUE(g.FrmMbox.Label2->Visible());
    EXPECT_EQ(g.sMatchState, stage::MatchState::Waits);
    EXPECT_EQ(g.nWins, 0);
  });
  ClickMbox(sim.Now() + 7000);
  stage::EndBout(g, bout::Winner::Player);
  EXPECT_EQ(g.sMatchState, stage::MatchState::Wait);
}

TEST_F(MatchFlow, ClickQueuedDuringTheStartPauseRunsTheSequenceOnceMoreNested) {
  Start();
  SetUpBoutByClick();
  const std::int64_t t0 = sim.Now();
  ClickMbox(t0);
  ClickMbox(t0 + 500);  // arrives during the one-second pause
  sim.RunFor(1);
  std::vector<std::string> tail;
  const auto texts = CaptionTexts();
  tail.assign(texts.end() - 4, texts.end());
  // The second click waits out the first pause and is delivered at +1000, before the state has
  // become Play. A whole second sequence then runs inside the first, ending at 1000 + 1000 = 2000.
  EXPECT_EQ(tail, (std::vector<std::string>{"はっけよい", "のこった！", "はっけよい", "のこった！"}));
  EXPECT_EQ(sim.Now() - t0, 2000);
  EXPECT_GE(sim.MaxPumpDepth(), 2);
  EXPECT_EQ(g.sMatchState, stage::MatchState::Play);
}

TEST_F(MatchFlow, SecondClickDuringSetUpSetsTheSameBoutUpAgain) {
  Start();
  ClickMbox(10);
  ClickMbox(10);
  sim.RunUntil(20);
  const auto texts = CaptionTexts();
  // The second click arrives while the first is still setting up, so it repeats the set-up instead
  // of starting the bout, and nBearPower stays at 6.
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "一回目"), 2);
  EXPECT_EQ(g.sMatchState, stage::MatchState::Wait);
  EXPECT_EQ(g.nBearPower, 6);
  EXPECT_EQ(Label1(), "一回目");
}

TEST_F(MatchFlow, AStormOfClicksNestsOnlySoDeepAndEndsInOneBout) {
  Start();
  for (int i = 0; i < 500; ++i) ClickMbox(10);
  sim.RunUntil(20);
  EXPECT_EQ(g.sMatchState, stage::MatchState::Wait);
  EXPECT_EQ(Label1(), "一回目");
  // Each set-up pumps and can deliver the next waiting click, so without a limit the depth would
  // grow with the number of clicks.
  EXPECT_LE(sim.MaxPumpDepth(), 20);
  // The start sequence nests as deep, and the bout still starts once.
  for (int i = 0; i < 500; ++i) ClickMbox(30);
  sim.RunUntil(40);
  EXPECT_EQ(g.sMatchState, stage::MatchState::Play);
  EXPECT_LE(sim.MaxPumpDepth(), 40);
  EXPECT_EQ(g.mboxClickDepth, 0);
}

TEST_F(MatchFlow, ClicksDuringPlayAndTheResultPumpsChangeNothing) {
  Start();
  SetUpBoutByClick();
  ClickMbox(sim.Now());
  sim.RunFor(1);
  ASSERT_EQ(g.sMatchState, stage::MatchState::Play);
  g.FrmBase.Timer2->SetEnabled(false);  // the wrestling is not what is tested here
  const std::int64_t t0 = sim.Now();
  // During the pause before the announcement, and during the pause after it.
  for (std::int64_t t : {t0 + 10, t0 + 500, t0 + 1500, t0 + 2500}) {
    ClickMbox(t);
    ClickMbox(t, plat::vbMiddleButton);
  }
  stage::EndBout(g, bout::Winner::Com);
  const auto texts = CaptionTexts();
  // The click at +2500 has to be used up before the next bout is set up at +3000; left over, it
  // would start that bout and call はっけよい a second time.
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "はっけよい"), 1);
  EXPECT_EQ(texts.back(), "二回目");
  EXPECT_EQ(g.sMatchState, stage::MatchState::Wait);
  EXPECT_EQ(g.nLosses, 1);
}

TEST_F(MatchFlow, RightClickShowsTheMenuInEveryStateAndNeverAdvancesIt) {
  Start();
  auto rightClick = [&] {
    const stage::MatchState before = g.sMatchState;
    const std::size_t menus = sim.Popups().size();
    ClickMbox(sim.Now(), plat::vbRightButton);
    sim.RunFor(1);
    sim.DismissMenu(sim.Now());
    sim.RunFor(1);
    EXPECT_EQ(sim.Popups().size(), menus + 1) << before;
    EXPECT_EQ(g.sMatchState, before);
  };
  rightClick();  // waits
  // "Click!" on top of the corner answers the same way.
  sim.ClickLabel(sim.Now(), "FrmMbox", "Label2", plat::vbRightButton);
  sim.RunFor(1);
  sim.DismissMenu(sim.Now());
  sim.RunFor(1);
  EXPECT_EQ(sim.Popups().size(), 2u);
  EXPECT_EQ(g.sMatchState, stage::MatchState::Waits);
  SetUpBoutByClick();
  rightClick();  // wait
  ClickMbox(sim.Now());
  sim.RunFor(1);
  // Stops the approach, so that the state cannot change by itself while the menu is tested.
  g.FrmBase.Timer2->SetEnabled(false);
  rightClick();  // play
  // Three menus from rightClick and one from the click on Label2.
  EXPECT_EQ(sim.Popups().size(), 4u);
}

}  // namespace
