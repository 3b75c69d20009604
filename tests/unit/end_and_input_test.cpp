// What the game asks of every platform beyond the windows' looks: the end
// status after a failure box and after the exit command, and which windows
// let clicks through to what lies beneath them.
#include <gtest/gtest.h>

#include <string>

#include "confetti/rgn_snow.h"
#include "game_fixture.h"
#include "sprites/outlines.h"
#include "sprites/pose.h"
#include "stage/identity.h"

namespace {

using testing_support::ByName;
using testing_support::GameTest;

struct FailureCase {
  const char* name;
  int pose;
  bool refuseShapes;
  const char* text;
};

class PoseFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(PoseFailure, EndsTheProgramWithStatusOneAfterItsBox) {
  const FailureCase& c = GetParam();
  sprites::RGN_LoadData();
  sim::SimPlatform sim;
  sprites::frm_RGN_Picture store;
  auto window = sim.CreateForm({.name = "frmPlayer", .caption = "Form1"});
  sim.RefuseShapes(c.refuseShapes);
  int status = -1;
  try {
    sprites::RGN_SetPose({sim, store, stage::kAppTitle}, c.pose, *window,
                         sprites::POSE_SIZE | sprites::POSE_OUTLINE | sprites::POSE_PICTURE);
  } catch (const sim::ProgramEnded& e) {
    status = e.exitStatus;
  }
  EXPECT_EQ(status, 1);
  ASSERT_EQ(sim.MessageBoxes().size(), 1u);
  EXPECT_EQ(sim.MessageBoxes()[0].text, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, PoseFailure,
    ::testing::Values(FailureCase{"UnreadableRegionData", 13, false, "It failed in reading of region data."},
                      FailureCase{"RefusedShape", 0, true, "It failed in plastic surgery of a window."}),
    ByName{});

using EndStatus = GameTest;

// A desktop that refuses shapes stops the start at the ring, before any
// window shows.
TEST_F(EndStatus, StartOnADesktopThatRefusesShapesEndsWithStatusOne) {
  sim.RefuseShapes(true);
  int status = -1;
  try {
    Start();
  } catch (const sim::ProgramEnded& e) {
    status = e.exitStatus;
  }
  EXPECT_EQ(status, 1);
  for (const char* form : {"FrmBase", "frmPow", "FrmMbox", "frmPlayer"}) {
    const sim::WindowState* s = sim.State(form);
    ASSERT_NE(s, nullptr) << form;
    EXPECT_FALSE(s->visible) << form;
  }
}

TEST_F(EndStatus, ExitCommandEndsWithStatusZero) {
  Start();
  int status = -1;
  try {
    stage::mend_Click(g);
  } catch (const sim::ProgramEnded& e) {
    status = e.exitStatus;
  }
  EXPECT_EQ(status, 0);
}

using ClickThrough = GameTest;

TEST_F(ClickThrough, ConfettiWindowsLetClicksThroughAndStageWindowsDoNot) {
  Start();
  for (const char* form : {"FrmBase", "frmPow", "FrmMbox", "frmPlayer", "frmCom", "FrmDisp"}) {
    const sim::WindowState* s = sim.State(form);
    ASSERT_NE(s, nullptr) << form;
    EXPECT_FALSE(s->clickThrough) << form;
  }
  // Flake and pile windows alike.
  confetti::cRGNSnow snow(sim);
  snow.RGNSnowInit(1500, 1500, 3000, 1500, 30, plat::RGB(255, 0, 0), -5, -12, false, true);
  ASSERT_NE(snow.PileWindow(), nullptr);
  const auto windows = sim.States("frmRGNCommon");
  ASSERT_EQ(windows.size(), 2u);
  for (const sim::WindowState* s : windows) EXPECT_TRUE(s->clickThrough);
}

}  // namespace
