/*
 * Drives the simulated game through its popup menu and checks two outcomes: the version box
 * opening and closing, and the program ending at various moments of play. Input is queued for a
 * simulated time and takes effect once a run of the clock, or a game call that pumps events, gets
 * there. The program's end surfaces as a sim::ProgramEnded exception, which the exit tests catch
 * before reading the state left behind.
 */
#include <gtest/gtest.h>

#include <functional>

#include "game_fixture.h"
#include "stage/identity.h"

namespace {

using testing_support::GameTest;

class VersionBox : public GameTest {
 protected:
  // The click falls at the present time and the pick 1 later, so running for 2 covers both. A
  // failing ASSERT leaves only this helper; the calling test carries on.
  void OpenBox() {
    ClickMbox(sim.Now(), plat::vbRightButton);
    sim.ChooseMenu(sim.Now() + 1, "mver");
    sim.RunFor(2);
    ASSERT_NE(sim.State("frm_Version"), nullptr);
    ASSERT_TRUE(sim.State("frm_Version")->loaded);
  }
};

TEST_F(VersionBox, ShowsItsTextsModallyCentredOnTheScreen) {
  Start();
  OpenBox();
  const auto& box = *sim.State("frm_Version");
  EXPECT_TRUE(box.visible);
  EXPECT_TRUE(box.modal);
  EXPECT_EQ(box.labelCaptions.at("Label3"), stage::kAppTitle);
  EXPECT_EQ(box.labelCaptions.at("Label2(1)"), std::string("Version ") + stage::kAppVersion);
  EXPECT_FALSE(box.labelCaptions.at("Label1").empty());
  const plat::ScreenInfo s = sim.Screen();
  // Positions are in twips, here 15 to the pixel, so the tolerance is one pixel. The sum assumes a
  // screen starting at 0: a right edge of 1024 gives a centre of 7680.
  EXPECT_NEAR(box.left + box.width / 2, (s.screenPx.right * 15) / 2.0, 15);
  EXPECT_NEAR(box.top + box.height / 2, (s.screenPx.bottom * 15) / 2.0, 15);
  EXPECT_EQ(g.sMatchState, stage::MatchState::Waits);
}

TEST_F(VersionBox, EnterOkAndTheCloseBoxEachCloseAndUnloadIt) {
  Start();
  const struct {
    const char* name;
    std::function<void(sim::SimPlatform&, std::int64_t)> close;
  } kWays[] = {
      {"enter", [](sim::SimPlatform& s, std::int64_t t) { s.PressEnter(t, "frm_Version"); }},
      {"ok", [](sim::SimPlatform& s, std::int64_t t) { s.PressButton(t, "frm_Version", "Command1"); }},
      {"close", [](sim::SimPlatform& s, std::int64_t t) { s.CloseBox(t, "frm_Version"); }},
  };
  for (const auto& way : kWays) {
    SCOPED_TRACE(way.name);
    OpenBox();
    // Fetched while the box is open and asked again after closing, so the form object must outlive
    // its unloading.
    plat::Form* box = sim.FindForm("frm_Version");
    way.close(sim, sim.Now());
    sim.RunFor(1);
    EXPECT_FALSE(box->Loaded());
    EXPECT_FALSE(sim.State("frm_Version")->loaded);
    EXPECT_EQ(g.sMatchState, stage::MatchState::Waits);
  }
  // Created afresh each time.
  EXPECT_EQ(sim.States("frm_Version").size(), 3u);
}

TEST_F(VersionBox, TheBoutGoesOnUnderneath) {
  Start();
  ClickMbox(0);
  sim.RunFor(1);
  ClickMbox(sim.Now());
  sim.RunFor(1);
  ASSERT_EQ(g.sMatchState, stage::MatchState::Play);
  OpenBox();
  const double before = g.frmCom->Left();
  sim.ScriptRandom(std::vector<double>(40, 0.9));  // the bear steps every tick
  sim.RunFor(2000);
  EXPECT_LT(g.frmCom->Left(), before);
}

class Exit : public GameTest {
 protected:
  // Chooses "終了" from a menu opened at time t and runs until the end.
  void ExitAt(std::int64_t t, std::function<void()> play = nullptr) {
    sim.At(t, [this] { stage::ShowPopupMenu(g); });
    sim.ChooseMenu(t + 1, "mend");
    // A test passes play when the game call itself pumps events, as EndBout does; the exception
    // then cuts that call short.
    EXPECT_THROW(play ? play() : sim.RunUntil(t + 100000), sim::ProgramEnded);
    EXPECT_TRUE(sim.Ended());
    ended = sim.Now();
  }
  void ExpectUnloaded() {
    for (const char* name : {"FrmBase", "frmCom", "frmPlayer"}) EXPECT_FALSE(sim.State(name)->loaded) << name;
    EXPECT_TRUE(sim.EnabledTimers().empty());
  }
  std::int64_t ended = 0;
};

TEST_F(Exit, WhileWaiting) {
  Start();
  ExitAt(100);
  ExpectUnloaded();
  EXPECT_EQ(g.sMatchState, stage::MatchState::Waits);
  // The menu opens at 100 and the pick comes at 101, where the clock stops, well before the run's
  // limit of 100100.
  EXPECT_EQ(ended, 101);
}

TEST_F(Exit, DuringABout) {
  Start();
  ClickMbox(0);
  ClickMbox(10);
  sim.RunUntil(1100);
  ASSERT_EQ(g.sMatchState, stage::MatchState::Play);
  ExitAt(1500);
  ExpectUnloaded();
  EXPECT_EQ(g.sMatchState, stage::MatchState::Play);
}

TEST_F(Exit, DuringTheResultPauses) {
  Start();
  ClickMbox(0);
  sim.RunFor(1);
  // The menu opens during the announcement's pump; "終了" is handled in the
  // pump before the next bout is set up.
  ExitAt(sim.Now() + 500, [&] { stage::EndBout(g, bout::Winner::Player); });
  ExpectUnloaded();
  EXPECT_EQ(g.sMatchState, stage::MatchState::Wait);
  EXPECT_EQ(Label1(), "栗之助の勝ち");
}

TEST_F(Exit, DuringTheCelebration) {
  Start();
  ClickMbox(0);
  sim.RunFor(1);
  // These two wins run to completion; the third, inside ExitAt, leads to the celebration and is
  // interrupted there.
  stage::EndBout(g, bout::Winner::Player);
  stage::EndBout(g, bout::Winner::Player);
  ExitAt(sim.Now() + 10000, [&] { stage::EndBout(g, bout::Winner::Player); });
  ExpectUnloaded();
  EXPECT_EQ(g.sMatchState, stage::MatchState::Waits);
  EXPECT_EQ(g.colSnow.size(), 3u);  // nothing more ran: no clean-up either
}

TEST_F(Exit, WithTheVersionBoxOpen) {
  Start();
  ClickMbox(0, plat::vbRightButton);
  sim.ChooseMenu(1, "mver");
  sim.RunUntil(2);
  ASSERT_TRUE(sim.State("frm_Version")->loaded);
  // Calls the menu's handler directly, with no second menu opened over the box.
  sim.At(10, [&] { stage::mend_Click(g); });
  EXPECT_THROW(sim.RunUntil(100), sim::ProgramEnded);
  ExpectUnloaded();
}

}  // namespace
