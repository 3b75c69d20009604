// The programs' shared start: the stage built and shown, then the platform's
// loop, which runs the player's clicks until the game ends the program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/sim_platform.h"
#include "run_game.h"

namespace {

TEST(RunGame, ShowsTheStageThenRunsTheLoopUntilTheExitCommand) {
  sim::SimPlatform sim(sim::DefaultScreen());
  sim.SetTimeLimit(60'000);
  // Pixel (38, 8) is inside the ring's outline.
  sim.ClickForm(1000, "FrmBase", plat::vbRightButton, 38, 8);
  sim.ChooseMenu(1100, "mend");
  int status = -1;
  try {
    app::RunGame(sim);
  } catch (const sim::ProgramEnded& e) {
    status = e.exitStatus;
  }
  EXPECT_EQ(status, plat::kExitOk);
  EXPECT_EQ(sim.Now(), 1100);
  for (const char* form : {"FrmBase", "frmPow", "FrmMbox", "frmPlayer"}) {
    const sim::WindowState* s = sim.State(form);
    ASSERT_NE(s, nullptr) << form;
  }
  ASSERT_EQ(sim.Popups().size(), 1u);
}

// A desktop whose loop notes what stood on the screen when it began and
// then ends with a status of its own.
class LoopThatReturns : public sim::SimPlatform {
 public:
  int Run() override {
    for (const char* form : {"FrmBase", "frmPow", "FrmMbox", "frmPlayer"}) {
      const sim::WindowState* s = State(form);
      if (s != nullptr && s->visible) shownAtLoop.push_back(form);
    }
    return 42;
  }
  std::vector<std::string> shownAtLoop;
};

TEST(RunGame, ShowsTheStageBeforeTheLoopAndReturnsWhatTheLoopReturns) {
  LoopThatReturns sim;
  EXPECT_EQ(app::RunGame(sim), 42);
  EXPECT_EQ(sim.shownAtLoop, (std::vector<std::string>{"FrmBase", "frmPow", "FrmMbox", "frmPlayer"}));
  EXPECT_FALSE(sim.Ended());
}

}  // namespace
