#include <gtest/gtest.h>

#include <cmath>

#include "game_fixture.h"
#include "sprites/outlines.h"

namespace {

using testing_support::GameTest;
using testing_support::MakeScreen;
using testing_support::StartGame;

struct Layout {
  const char* name;
  plat::ScreenInfo screen;
  friend void PrintTo(const Layout& l, std::ostream* os) { *os << l.name; }
};

// Pixel rows are counted upwards from the first row below the work area
// (row 0); every expectation below is in whole pixels of that screen.
class StartupLayout : public GameTest, public ::testing::WithParamInterface<Layout> {
 protected:
  StartupLayout() : GameTest(GetParam().screen) {}
  const sim::WindowState& W(const char* name) { return *sim.State(name); }
  double tpp() const { return GetParam().screen.twipsPerPixelX; }
  int WorkBottomPx() const { return GetParam().screen.workAreaPx.bottom; }
  int CentrePx() const {
    const auto& s = GetParam().screen.screenPx;
    return (s.left + s.right) / 2;
  }
  // The row (counted up from the work area's bottom) of a window's lowest pixel.
  double LowestRow(const sim::WindowState& w) const { return WorkBottomPx() - (w.top + w.height) / tpp() + 1; }
};

TEST_P(StartupLayout, StackStandsOnTheWorkAreaBottom) {
  Start();
  const auto& ring = W("FrmBase");
  const auto& pow = W("frmPow");
  const auto& mbox = W("FrmMbox");
  const auto& boy = W("frmPlayer");
  // The ring covers rows 0 to 12: its lowest row overlaps the panel's top row.
  EXPECT_DOUBLE_EQ(LowestRow(ring), 0);
  EXPECT_DOUBLE_EQ(ring.height, 195);
  // Rows 1 to 5 stay free under the boy's feet; he stands on row 6.
  EXPECT_NEAR(LowestRow(boy), 6, 0.5);
  // The gauge's lowest row is 41, the message box's 49.
  EXPECT_DOUBLE_EQ(LowestRow(pow), 41);
  EXPECT_DOUBLE_EQ(pow.height, 90);
  EXPECT_DOUBLE_EQ(LowestRow(mbox), 49);
  EXPECT_DOUBLE_EQ(mbox.height, 390);
  EXPECT_EQ(g.nGroundTop, std::nearbyint(boy.top));
}

TEST_P(StartupLayout, FiguresAreCentredAndTheBearStandsSixtyTwipsLeftOfCentre) {
  Start();
  const double centreTwips = CentrePx() * tpp();
  for (const char* name : {"FrmBase", "frmPow", "FrmMbox", "frmPlayer", "FrmDisp"}) {
    SCOPED_TRACE(name);
    const auto& w = W(name);
    EXPECT_NEAR(w.left + w.width / 2, centreTwips, 1.0);
  }
  // A fixed 60 twips, whatever the pixel size.
  EXPECT_NEAR(W("frmCom").left, centreTwips - 60, 0.5);
  EXPECT_EQ(W("frmCom").top, g.nGroundTop);
  EXPECT_EQ(W("FrmDisp").top, g.nGroundTop);
}

TEST_P(StartupLayout, WhatShowsAfterStartUp) {
  Start();
  for (const char* name : {"FrmBase", "frmPow", "FrmMbox", "frmPlayer"}) EXPECT_TRUE(W(name).visible) << name;
  for (const char* name : {"frmCom", "FrmDisp"}) EXPECT_FALSE(W(name).visible) << name;
  EXPECT_EQ(Label1(), "熊さんと相撲");
  EXPECT_TRUE(g.FrmMbox.Label2->Visible());
  EXPECT_EQ(g.FrmMbox.Label2->Caption(), "Click!");
  EXPECT_EQ(g.sMatchState, stage::MatchState::Waits);
  EXPECT_EQ(g.frmMenu.mSyouhai, " 0勝 0負");
  EXPECT_DOUBLE_EQ(g.frmPow.Picture1->Width(), tpp());
  EXPECT_FALSE(g.FrmBase.Timer1->Enabled());
  EXPECT_FALSE(g.FrmBase.Timer2->Enabled());
  EXPECT_EQ(sim.RandomizeCalls(), 1);
}

INSTANTIATE_TEST_SUITE_P(Screens, StartupLayout,
                         ::testing::Values(Layout{"Small_PanelBelow", MakeScreen(1024, 768, 30)},
                                           Layout{"Wide_NoPanel", MakeScreen(1920, 1080, 0)},
                                           Layout{"Dense_12TwipsPerPixel", MakeScreen(1600, 900, 40, 12)}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(StartupPlacement, PanelAtTheTopLeavesTheStageOnTheScreensBottomEdge) {
  sim::SimPlatform sim(MakeScreen(1024, 768, -30));
  stage::Game g(sim);
  StartGame(g);
  const auto& ring = *sim.State("FrmBase");
  EXPECT_DOUBLE_EQ(ring.top + ring.height, 768 * 15 + 15);
}

TEST(StartupPlacement, CentringFollowsThePrimaryScreensOwnLeftEdge) {
  plat::ScreenInfo s = MakeScreen(1024, 768, 30);
  s.screenPx = {1280, 0, 2304, 768};
  s.workAreaPx = {1280, 0, 2304, 738};
  sim::SimPlatform sim(s);
  stage::Game g(sim);
  StartGame(g);
  const auto& ring = *sim.State("FrmBase");
  EXPECT_DOUBLE_EQ(ring.left + ring.width / 2, (1280 + 512) * 15.0);
}

// The desktop learns how wide the stage stands, for the docks that may hold
// it up: the confetti area, its widest piece, on every screen.
TEST_P(StartupLayout, TellsTheDesktopHowWideTheStageStands) {
  EXPECT_EQ(sim.StageWidth(), -1);
  Start();
  EXPECT_DOUBLE_EQ(sim.StageWidth(), stage::CelebrationArea(g).w);
  EXPECT_DOUBLE_EQ(sim.StageWidth(), 72 * tpp() + 76 * 15.0);
}

class StartupClicks : public GameTest {};

TEST_F(StartupClicks, RightClickOnTheRingOpensTheMenuWithTheTally) {
  Start();
  sim.SetCursor({500, 700});
  // Pixel (38, 8) is inside the ring's outline.
  sim.ClickForm(10, "FrmBase", plat::vbRightButton, 38, 8);
  sim.RunUntil(20);
  ASSERT_EQ(sim.Popups().size(), 1u);
  const auto& menu = sim.Popups()[0];
  EXPECT_EQ(menu.at, (plat::POINT{500, 700}));
  ASSERT_EQ(menu.items.size(), 5u);
  EXPECT_EQ(menu.items[0].caption, "今の成績");
  ASSERT_EQ(menu.items[0].submenu.size(), 1u);
  EXPECT_EQ(menu.items[0].submenu[0].caption, " 0勝 0負");
  EXPECT_EQ(menu.items[1].caption, "-");
  EXPECT_EQ(menu.items[2].caption, "バージョン情報");
  EXPECT_EQ(menu.items[3].caption, "-");
  EXPECT_EQ(menu.items[4].caption, "終了");
  // Choosing the tally entry does nothing.
  sim.ChooseMenu(30, "mSyouhai");
  sim.RunUntil(40);
  EXPECT_EQ(g.sMatchState, stage::MatchState::Waits);
  EXPECT_FALSE(sim.Ended());
}

TEST_F(StartupClicks, LeftAndMiddleClicksOnTheRingDoNothing) {
  Start();
  const std::size_t changes = sim.History().size();
  sim.ClickForm(10, "FrmBase", plat::vbLeftButton, 38, 8);
  sim.ClickForm(20, "FrmBase", plat::vbMiddleButton, 38, 8);
  sim.RunUntil(30);
  EXPECT_TRUE(sim.Popups().empty());
  EXPECT_EQ(sim.History().size(), changes);
  EXPECT_EQ(g.sMatchState, stage::MatchState::Waits);
}

TEST_F(StartupClicks, ClickOnATransparentPixelOfTheRingDoesNotReachIt) {
  Start();
  sim.ClickForm(10, "FrmBase", plat::vbRightButton, 38, 1);  // the top four rows are outside
  sim.RunUntil(20);
  EXPECT_TRUE(sim.Popups().empty());
}

}  // namespace
