// The stage on Plasma's default bottom panel, which floats: KWin's work area
// ends below the panel's drawn top, and the ring must stand on the panel as
// it is drawn, and follow it down when it stops floating. Runs in KWin's
// Wayland session with plasmashell, KWin in a window of sway's headless
// output so that grim can read the screen (with_kwin.sh --plasma --in-sway).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "desktop.h"
#include "outline_rects.h"
#include "screenshot.h"
#include "sprites/outlines.h"

namespace {

using e2e::Capture;
using e2e::Rect;
using namespace std::chrono_literals;

// Plasma's panel ground is light and grey; its wallpaper is neither.
bool PanelPixel(std::uint32_t c) {
  const int r = int(c >> 16 & 0xff), g = int(c >> 8 & 0xff), b = int(c & 0xff);
  return std::min({r, g, b}) >= 200 && std::max({r, g, b}) - std::min({r, g, b}) <= 30;
}

// Columns beside the stage and away from the panel's applets.
bool PanelRow(const Capture& shot, int y) {
  int panel = 0, all = 0;
  for (int x0 : {300, 800}) {
    for (int x = x0; x < x0 + 200; x += 4, ++all) panel += PanelPixel(shot.At(x, y)) ? 1 : 0;
  }
  return panel * 20 >= all * 19;
}

// The panel's drawn top in the picture: the first row, from the bottom
// third of the screen down, of twenty rows of panel; nothing when no panel
// shows.
std::optional<int> PanelTop(const Capture& shot) {
  const Rect a = shot.area();
  for (int y = a.bottom() - a.height / 3; y + 20 <= a.bottom(); ++y) {
    bool panel = true;
    for (int i = 0; i < 20 && panel; ++i) panel = PanelRow(shot, y + i);
    if (panel) return y;
  }
  return std::nullopt;
}

class StageOnPlasma : public ::testing::Test, protected e2e::StageWindows {
 protected:
  void SetUp() override {
    const char* plasma = std::getenv("DOSUKOI_PLASMA");
    const char* shot = std::getenv("DOSUKOI_SCREENSHOT");
    if (plasma == nullptr || std::string(plasma) != "1" || shot == nullptr || *shot == '\0')
      GTEST_SKIP() << "needs Plasma's shell in a KWin session that can be read (with_kwin.sh --plasma --in-sway)";
    sprites::RGN_LoadData();
    ASSERT_TRUE(e2e::WaitUntil([&] { return desk.FindByRole("FrmMbox").empty(); }, 10s));
    // Plasma draws its panel on the edge first and floats it in once it has
    // loaded (seconds later on a busy machine).
    const int bottom = desk.WorkArea().bottom();
    const std::optional<int> top = PanelTopOnceItIs([&](int t) { return t < bottom; }, 30s);
    ASSERT_TRUE(top && *top < bottom) << "no panel floating above the work area's bottom";
    game = std::make_unique<e2e::Program>(DOSUKOI_EXE);
    ASSERT_TRUE(desk.WaitForStage(*this)) << "the stage never appeared";
  }

  void TearDown() override {
    if (game) game->Kill();
    if (!floating_) SetFloating(true);
  }

  // The ring's lowest drawn row plus one: the row it stands on.
  int RingFoot() const {
    int bottom = 0;
    for (const Rect& o : e2e::OutlineRects(0)) bottom = std::max(bottom, o.bottom());
    return desk.Geometry(ring).y + bottom;
  }

  // As the panel's settings set it: Plasma shows the change at once and
  // writes it into its configuration some seconds later.
  void SetFloating(bool on) {
    const std::string script = std::string("panels()[0].floating = ") + (on ? "true" : "false");
    const e2e::ShellResult r = e2e::RunShellForErrors(
        "dbus-send --session --print-reply --dest=org.kde.plasmashell /PlasmaShell "
        "org.kde.PlasmaShell.evaluateScript string:'" +
        script + "' >/dev/null");
    ASSERT_EQ(r.status, 0) << r.errors;
    floating_ = on;
  }

  // The panel's drawn top once five pictures in a row show it where wanted
  // (anywhere, without wanted): Plasma slides a panel in as it comes and as
  // it changes.
  std::optional<int> PanelTopOnceItIs(const std::function<bool(int)>& wanted, std::chrono::milliseconds timeout) {
    std::optional<int> top;
    int same = 0;
    e2e::WaitUntil(
        [&] {
          const std::optional<int> now = PanelTop(e2e::ScreenShot(desk));
          same = now && now == top ? same + 1 : 0;
          top = now;
          return same >= 4 && (!wanted || wanted(*top));
        },
        timeout);
    return top;
  }
  std::optional<int> PanelTopOnceItIs(int want, std::chrono::milliseconds timeout) {
    return PanelTopOnceItIs([want](int t) { return t == want; }, timeout);
  }

  e2e::Desktop desk;
  std::unique_ptr<e2e::Program> game;
  bool floating_ = true;
};

TEST_F(StageOnPlasma, TheRingStandsOnTheFloatingPanelsDrawnTop) {
  const std::optional<int> top = PanelTopOnceItIs(nullptr, 10s);
  ASSERT_TRUE(top) << "no panel in the picture";
  // The fault this guards: KWin's work area ends below the drawn top.
  EXPECT_LT(*top, desk.WorkArea().bottom()) << "the panel does not float above the work area's bottom";
  EXPECT_TRUE(e2e::WaitUntil([&] { return RingFoot() == *top; }, 3s))
      << "the ring stands on row " << RingFoot() << ", the panel's drawn top is row " << *top;
  // In the picture too: the ring covers no row of the panel, and its lowest
  // row stands right above it.
  const Capture shot = e2e::ScreenShot(desk);
  const Rect r = desk.Geometry(ring);
  int panel = 0, above = 0;
  for (int x = r.x + 8; x < r.right() - 8; ++x) {
    panel += PanelPixel(shot.At(x, *top)) ? 1 : 0;
    above += PanelPixel(shot.At(x, *top - 1)) ? 0 : 1;
  }
  EXPECT_GE(panel, (r.width - 16) * 9 / 10) << "the ring covers the panel's top row";
  EXPECT_GE(above, (r.width - 16) * 9 / 10) << "the ring's lowest row is not right above the panel";
}

TEST_F(StageOnPlasma, FollowsThePanelDownWhenItStopsFloatingAndUpWhenItFloatsAgain) {
  const std::optional<int> floatingTop = PanelTopOnceItIs(nullptr, 10s);
  ASSERT_TRUE(floatingTop) << "no panel in the picture";
  ASSERT_NO_FATAL_FAILURE(SetFloating(false));
  // Not floating, the panel is drawn on the screen's edge, where KWin's
  // work area ends.
  const std::optional<int> edgeTop = PanelTopOnceItIs(desk.WorkArea().bottom(), 10s);
  ASSERT_TRUE(edgeTop && *edgeTop == desk.WorkArea().bottom())
      << "the panel did not come down to the work area's bottom";
  EXPECT_TRUE(e2e::WaitUntil([&] { return RingFoot() == *edgeTop; }, 20s))
      << "the ring stands on row " << RingFoot() << ", the panel's top is row " << *edgeTop;
  ASSERT_NO_FATAL_FAILURE(SetFloating(true));
  ASSERT_EQ(PanelTopOnceItIs(*floatingTop, 10s), floatingTop) << "the panel did not float again";
  EXPECT_TRUE(e2e::WaitUntil([&] { return RingFoot() == *floatingTop; }, 20s))
      << "the ring stands on row " << RingFoot() << ", the panel's drawn top is row " << *floatingTop;
}

}  // namespace
