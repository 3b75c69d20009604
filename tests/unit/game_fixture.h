// A whole game on the simulated desktop, started as the program starts.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/sim/sim_platform.h"
#include "stage/stage.h"

namespace testing_support {

// The screen of the simulated desktop: width × height pixels, a panel of
// `panel` pixels at the bottom (negative: at the top), tpp twips per pixel.
inline plat::ScreenInfo MakeScreen(int width, int height, int panel, double tpp = 15) {
  plat::ScreenInfo s;
  s.screenPx = {0, 0, width, height};
  s.workAreaPx = {0, 0, width, height};
  if (panel > 0) s.workAreaPx.bottom = height - panel;
  if (panel < 0) s.workAreaPx.top = -panel;
  s.twipsPerPixelX = tpp;
  s.twipsPerPixelY = tpp;
  return s;
}

// Names each case of a table after its `name`.
struct ByName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& p) const {
    return p.param.name;
  }
};

// Starts the game as the program does: the forms made, then the ring's
// Load, which lays the stage out and shows it.
inline void StartGame(stage::Game& g) {
  stage::CreateForms(g);
  stage::FrmBase_Load(g);
}

class GameTest : public ::testing::Test {
 protected:
  explicit GameTest(plat::ScreenInfo screen = sim::DefaultScreen()) : sim(screen), g(sim) {}

  void Start() { StartGame(g); }
  // Starts the program and sets up the first bout with both wrestlers on
  // show, as the start sequence leaves them.
  void StartWithWrestlersShown() {
    Start();
    stage::StartBout(g);
    g.frmPlayer->Show();
    g.frmCom->Show();
  }

  // Label captions of the message box over time, in order.
  std::vector<std::pair<std::int64_t, std::string>> Captions(const std::string& label = "Label1") const {
    std::vector<std::pair<std::int64_t, std::string>> out;
    for (const sim::Record& r : sim.HistoryOf("FrmMbox"))
      if (r.what == "label:" + label) out.emplace_back(r.timeMs, r.state.labelCaptions.at(label));
    return out;
  }
  std::vector<std::string> CaptionTexts(const std::string& label = "Label1") const {
    std::vector<std::string> out;
    for (auto& [t, text] : Captions(label)) out.push_back(text);
    return out;
  }
  // How long after t0 the message box first showed `text` (at t0 or later);
  // -1 when it never did.
  std::int64_t CaptionAfter(std::int64_t t0, const std::string& text) const {
    for (auto& [t, c] : Captions())
      if (c == text && t >= t0) return t - t0;
    return -1;
  }
  std::string Label1() const { return g.FrmMbox.Label1->Caption(); }

  void ClickMbox(std::int64_t t, int button = plat::vbLeftButton) { sim.ClickLabel(t, "FrmMbox", "Label1", button); }

  sim::SimPlatform sim;
  stage::Game g;
};

}  // namespace testing_support
