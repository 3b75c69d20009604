// The stage on desktops whose window manager gives no usable work area for
// the primary monitor: several monitors (RandR monitors on one Xvfb screen,
// a tint2 panel on each), herbstluftwm (no _NET_WORKAREA at all) and XFCE as
// a new user gets it (a bottom dock that reserves no strut). The stage must
// stand on the panel of the primary monitor, centred on that monitor, and
// follow when the panel or the primary changes.
//
// Each suite runs under with_workarea_desktop.sh with its desktop (through
// with_desktop.sh --wm monitors|herbstluftwm|xfce) and skips elsewhere.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "desktop.h"
#include "stage_placement.h"

namespace {

using e2e::Rect;
using e2e::WindowId;
using namespace std::chrono_literals;

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// A test name as a file name: parameterized names hold a '/'.
std::string Sanitized(std::string name) {
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  return name;
}

// Where start-up puts the stage on a monitor whose work area ends at row
// workBottom: centred on the monitor, standing on that row. The bear is
// left out: a bout moves it.
struct Placement {
  Placement(Rect monitor, int workBottom) : m(monitor), bottom(workBottom) {}
  std::map<std::string, Rect> Windows() const {
    auto out = e2e::ExpectedStageRects(m.x, m.width, bottom);
    out.erase("frmCom");
    return out;
  }
  Rect m;
  int bottom;
};

std::string Describe(const std::map<std::string, Rect>& windows) {
  std::ostringstream os;
  for (const auto& [role, r] : windows) os << role << " " << r << "; ";
  return os.str();
}

const char* const kRoles[] = {"FrmBase", "frmPow", "FrmMbox", "FrmDisp", "frmPlayer", "frmCom"};

class WorkAreaDesktop : public ::testing::Test {
 protected:
  virtual const char* Wm() const = 0;
  void SetUp() override {
    if (Env("DOSUKOI_WM") != Wm()) GTEST_SKIP() << "needs with_desktop.sh --wm " << Wm();
    desk.MouseMove(5, 5);
  }
  void TearDown() override {
    if (HasFailure()) {
      std::filesystem::create_directories(DOSUKOI_E2E_OUTPUT_DIR);
      desk.SavePng(std::string(DOSUKOI_E2E_OUTPUT_DIR) + "/work_area_" +
                   Sanitized(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".png");
    }
    StopGame();
  }

  void StartGame() {
    game = std::make_unique<e2e::Program>(DOSUKOI_EXE);
    ASSERT_TRUE(desk.WaitForViewable("FrmMbox", 20s)) << "the stage never appeared";
    for (const char* role : kRoles) ASSERT_TRUE(desk.WaitForRole(role, 5s)) << role;
  }
  void StopGame() {
    if (!game) return;
    EXPECT_TRUE(game->Running()) << "the game ended, status " << game->ExitStatus();
    game->Kill();
    game.reset();
    // The next start must not find this one's stage.
    e2e::WaitUntil([&] { return desk.FindByRole("FrmBase").empty(); }, 5s);
  }
  std::map<std::string, Rect> StageNow(bool withBear) const {
    std::map<std::string, Rect> out;
    for (const char* role : kRoles) {
      if (!withBear && std::string(role) == "frmCom") continue;
      const auto w = desk.FindByRole(role);
      if (w.size() == 1) out[role] = desk.Geometry(w.front());
    }
    return out;
  }
  bool WaitForStage(const Placement& at, std::chrono::milliseconds timeout = 10s) const {
    const auto want = at.Windows();
    return e2e::WaitUntil([&] { return StageNow(false) == want; }, timeout);
  }
  void ExpectStage(const Placement& at, const char* what) {
    EXPECT_TRUE(WaitForStage(at)) << what << ": the stage stands at " << Describe(StageNow(false)) << "\nnot at "
                                  << Describe(at.Windows());
  }

  // The viewable windows of a panel program (by WM_CLASS, its instance or
  // its class) at least minHeight pixels high and not parked off the
  // screen's top left.
  std::vector<Rect> Panels(const std::string& resourceName, int minHeight = 8) const {
    std::vector<Rect> out;
    for (WindowId w : desk.AllWindows()) {
      const std::string cls = desk.StringProperty(w, "WM_CLASS");
      const std::size_t nul = cls.find('\0');
      const std::string instance = cls.substr(0, nul);
      const std::string name = nul == std::string::npos ? "" : cls.substr(nul + 1, cls.find('\0', nul + 1) - nul - 1);
      if ((instance != resourceName && name != resourceName) || !desk.Viewable(w)) continue;
      const Rect r = desk.Geometry(w);
      if (r.height >= minHeight && r.x >= 0 && r.y >= 0) out.push_back(r);
    }
    return out;
  }
  // The panel lying on the bottom edge of the monitor.
  std::optional<Rect> PanelAtTheBottomOf(const Rect& monitor, const std::string& resourceName) const {
    for (const Rect& r : Panels(resourceName)) {
      if (r.x >= monitor.x && r.right() <= monitor.right() && r.bottom() == monitor.bottom()) return r;
    }
    return std::nullopt;
  }

  e2e::Desktop desk;
  std::unique_ptr<e2e::Program> game;
};

// --- several monitors -----------------------------------------------------

struct MonitorLayout {
  std::string name;
  int rootW, rootH;
  std::vector<Rect> monitors;
  int primary;
};
std::ostream& operator<<(std::ostream& os, const MonitorLayout& l) { return os << l.name; }

const MonitorLayout kEqualPrimaryLeft{"EqualPrimaryLeft", 2560, 800, {{0, 0, 1280, 800}, {1280, 0, 1280, 800}}, 0};
const MonitorLayout kEqualPrimaryRight{"EqualPrimaryRight", 2560, 800, {{0, 0, 1280, 800}, {1280, 0, 1280, 800}}, 1};
const MonitorLayout kShortPrimaryBesideTall{
    "ShortPrimaryBesideTall", 3200, 1080, {{0, 0, 1280, 800}, {1280, 0, 1920, 1080}}, 0};
const MonitorLayout kTallPrimaryBesideShort{
    "TallPrimaryBesideShort", 3200, 1080, {{0, 0, 1920, 1080}, {1920, 0, 1280, 800}}, 0};

class StageOnMonitors : public WorkAreaDesktop {
 protected:
  const char* Wm() const override { return "monitors"; }
  void TearDown() override {
    WorkAreaDesktop::TearDown();
    panel.reset();
  }

  // The RandR monitors M0, M1, ... of the layout, the first one on the
  // screen's output; the primary is written with a '*'.
  static void SetMonitors(const MonitorLayout& l, int primary) {
    // Every monitor an earlier layout made, however many it had.
    for (std::size_t i = 0; i < std::max<std::size_t>(l.monitors.size(), 4); ++i) {
      e2e::RunShellForErrors("xrandr --delmonitor M" + std::to_string(i));
    }
    for (std::size_t i = 0; i < l.monitors.size(); ++i) {
      const Rect& m = l.monitors[i];
      // Millimetres at 96 dpi.
      const std::string geometry = std::to_string(m.width) + "/" + std::to_string(m.width * 254 / 960) + "x" +
                                   std::to_string(m.height) + "/" + std::to_string(m.height * 254 / 960) + "+" +
                                   std::to_string(m.x) + "+" + std::to_string(m.y);
      const std::string name = (int(i) == primary ? "*M" : "M") + std::to_string(i);
      const auto r =
          e2e::RunShellForErrors("xrandr --setmonitor '" + name + "' " + geometry + " " + (i == 0 ? "screen" : "none"));
      ASSERT_EQ(r.status, 0) << r.errors;
    }
  }
  void Lay(const MonitorLayout& l, bool withPanels = true) {
    panel.reset();
    ASSERT_TRUE(e2e::WaitUntil([&] { return Panels("tint2").empty(); }, 10s)) << "the last panel stays";
    const std::string mode = std::to_string(l.rootW) + "x" + std::to_string(l.rootH);
    ASSERT_EQ(e2e::Run({"xrandr", "--output", "screen", "--mode", mode, "--dpi", "96"}), 0) << mode;
    SetMonitors(l, l.primary);
    if (!withPanels) return;
    // A panel along the bottom of every monitor.
    panel = std::make_unique<e2e::Program>(
        "/bin/sh",
        std::vector<std::string>{"-c", "exec tint2 -c '" + Env("DOSUKOI_TINT2RC_BOTTOM") + "' >/dev/null 2>&1"});
    const bool ready = e2e::WaitUntil(
        [&] {
          for (const Rect& m : l.monitors) {
            if (!PanelAtTheBottomOf(m, "tint2")) return false;
          }
          return true;
        },
        20s);
    std::ostringstream panels;
    for (const Rect& r : Panels("tint2")) panels << r << " ";
    ASSERT_TRUE(ready) << "tint2 did not put a panel on every monitor: " << panels.str();
  }
  Placement OnPrimary(const MonitorLayout& l, int primary) const {
    const Rect m = l.monitors[std::size_t(primary)];
    const auto p = PanelAtTheBottomOf(m, "tint2");
    return Placement(m, p ? p->y : m.bottom());
  }

  std::unique_ptr<e2e::Program> panel;
};

class StageOnMonitorLayouts : public StageOnMonitors, public ::testing::WithParamInterface<MonitorLayout> {};

TEST_P(StageOnMonitorLayouts, StandsOnThePrimaryMonitorsPanelCentredOnIt) {
  const MonitorLayout& l = GetParam();
  ASSERT_NO_FATAL_FAILURE(Lay(l));
  ASSERT_NO_FATAL_FAILURE(StartGame());
  const Placement at = OnPrimary(l, l.primary);
  ExpectStage(at, "after start-up");
  const int panelTop = at.bottom;
  ASSERT_LT(panelTop, l.monitors[std::size_t(l.primary)].bottom()) << "no panel on the primary monitor";
  for (const auto& [role, r] : StageNow(true)) {
    EXPECT_GE(r.x, at.m.x) << role;
    EXPECT_LE(r.right(), at.m.right()) << role;
    // The ring's bottom row touches the work area's edge by the formulas.
    EXPECT_LE(r.bottom(), panelTop + (role == "FrmBase" ? 1 : 0)) << role;
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, StageOnMonitorLayouts,
                         ::testing::Values(kEqualPrimaryLeft, kEqualPrimaryRight, kShortPrimaryBesideTall,
                                           kTallPrimaryBesideShort),
                         [](const ::testing::TestParamInfo<MonitorLayout>& p) { return p.param.name; });

// A panel like Budgie's: a 41-pixel window whose top 5 rows are a shadow,
// reserving 36 rows from the bottom of the primary monitor (its strut
// counted from the root's bottom edge).
constexpr int kShadowedPanelHeight = 41, kShadowRows = 5, kShadowedPanelStrut = 36;

const MonitorLayout kOneWide{"OneWide", 2560, 800, {{0, 0, 2560, 800}}, 0};

class StageOnAShadowedPanel : public StageOnMonitors, public ::testing::WithParamInterface<MonitorLayout> {
 protected:
  void TearDown() override {
    StageOnMonitors::TearDown();
    if (dock != 0) desk.Destroy(dock);
  }
  WindowId dock = 0;
};

TEST_P(StageOnAShadowedPanel, StandsOnThePanelNotOnItsShadow) {
  const MonitorLayout& l = GetParam();
  ASSERT_NO_FATAL_FAILURE(Lay(l, false));
  const Rect m = l.monitors[std::size_t(l.primary)];
  const Rect at{m.x, m.bottom() - kShadowedPanelHeight, m.width, kShadowedPanelHeight};
  dock = desk.CreateDock(at, kShadowRows, l.rootH - m.bottom() + kShadowedPanelStrut);
  ASSERT_TRUE(e2e::WaitUntil([&] { return desk.Viewable(dock) && desk.Geometry(dock) == at; }, 10s))
      << "the panel is at " << desk.Geometry(dock) << ", not " << at;
  ASSERT_NO_FATAL_FAILURE(StartGame());
  const int panelTop = m.bottom() - kShadowedPanelStrut;
  ExpectStage(Placement(m, panelTop), "after start-up");
  for (const auto& [role, r] : StageNow(true)) {
    EXPECT_LE(r.bottom(), panelTop + (role == "FrmBase" ? 1 : 0)) << role << " reaches into the panel";
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, StageOnAShadowedPanel,
                         ::testing::Values(kOneWide, kEqualPrimaryRight, kShortPrimaryBesideTall),
                         [](const ::testing::TestParamInfo<MonitorLayout>& p) { return p.param.name; });

TEST_F(StageOnMonitors, AnotherPrimaryAtRunTimePutsTheStageWhereAFreshStartDoes) {
  const MonitorLayout& l = kTallPrimaryBesideShort;
  ASSERT_NO_FATAL_FAILURE(Lay(l));
  ASSERT_NO_FATAL_FAILURE(StartGame());
  ExpectStage(OnPrimary(l, 0), "on the first primary");
  for (int primary : {1, 0}) {
    ASSERT_NO_FATAL_FAILURE(SetMonitors(l, primary));
    ASSERT_TRUE(
        e2e::WaitUntil([&] { return PanelAtTheBottomOf(l.monitors[std::size_t(primary)], "tint2").has_value(); }, 20s));
    const Placement at = OnPrimary(l, primary);
    ExpectStage(at, primary == 1 ? "the short monitor made primary" : "the tall one made primary again");
    const auto followed = StageNow(true);
    StopGame();
    ASSERT_NO_FATAL_FAILURE(StartGame());
    ASSERT_TRUE(WaitForStage(at)) << Describe(StageNow(false));
    EXPECT_EQ(Describe(StageNow(true)), Describe(followed)) << "a fresh start puts the stage elsewhere";
  }
}

// --- a window manager without a work area ----------------------------------

class StageWithoutAWorkArea : public WorkAreaDesktop {
 protected:
  const char* Wm() const override { return "herbstluftwm"; }
  void TearDown() override {
    WorkAreaDesktop::TearDown();
    panel.reset();
  }
  Placement OnPanel() const {
    const Rect screen = desk.Screen();
    const auto p = PanelAtTheBottomOf(screen, "tint2");
    return Placement(screen, p ? p->y : screen.bottom());
  }
  std::unique_ptr<e2e::Program> panel;
};

TEST_F(StageWithoutAWorkArea, StandsOnThePanelAndFollowsItsRestart) {
  ASSERT_EQ(desk.WorkArea(), desk.Screen()) << "the window manager publishes a work area after all";
  ASSERT_TRUE(PanelAtTheBottomOf(desk.Screen(), "tint2")) << "no panel at the bottom";
  ASSERT_NO_FATAL_FAILURE(StartGame());
  const Placement onPanel = OnPanel();
  ASSERT_EQ(onPanel.bottom, desk.Screen().bottom() - 30);
  ExpectStage(onPanel, "after start-up");

  kill(pid_t(std::atoi(Env("DOSUKOI_PANEL_PID").c_str())), SIGTERM);
  ExpectStage(Placement(desk.Screen(), desk.Screen().bottom()), "the panel gone");

  panel = std::make_unique<e2e::Program>(
      "/bin/sh",
      std::vector<std::string>{"-c", "exec tint2 -c '" + Env("DOSUKOI_TINT2RC_BOTTOM") + "' >/dev/null 2>&1"});
  ASSERT_TRUE(e2e::WaitUntil([&] { return PanelAtTheBottomOf(desk.Screen(), "tint2").has_value(); }, 20s));
  ExpectStage(onPanel, "the panel back");
}

// --- i3's stacked docks ------------------------------------------------------

// i3 stacks its docks in a dock area of its own, in the order they came:
// i3bar, then a tint2 panel under it, then whatever dock comes next. Their
// struts count from the screen's edge, their windows do not lie there.
class StageOnI3Docks : public WorkAreaDesktop {
 protected:
  const char* Wm() const override { return "i3docks"; }
  void TearDown() override {
    WorkAreaDesktop::TearDown();
    if (dock != 0) desk.Destroy(dock);
  }
  // The docks' windows, when i3 has stacked all `count` of them without a
  // gap down to the screen's bottom: the top of the stack's first row that
  // is not a shadow.
  std::optional<int> StackTop(std::size_t count) const {
    std::vector<std::pair<Rect, int>> stack;  // and its shadow rows
    for (const Rect& r : Panels("i3bar")) stack.emplace_back(r, 0);
    for (const Rect& r : Panels("tint2")) stack.emplace_back(r, 0);
    for (const Rect& r : Panels("dock")) stack.emplace_back(r, kShadowRows);
    if (stack.size() != count) return std::nullopt;
    std::sort(stack.begin(), stack.end(), [](const auto& a, const auto& b) { return a.first.y < b.first.y; });
    for (std::size_t i = 0; i + 1 < stack.size(); ++i) {
      if (stack[i].first.bottom() != stack[i + 1].first.y) return std::nullopt;
    }
    if (stack.back().first.bottom() != desk.Screen().bottom()) return std::nullopt;
    return stack.front().first.y + stack.front().second;
  }
  // Waits for the stack of `count` docks and the stage on top of it.
  void ExpectOnTheStack(std::size_t count, const char* what) {
    std::optional<int> top;
    EXPECT_TRUE(e2e::WaitUntil(
        [&] {
          top = StackTop(count);
          return top && StageNow(false) == Placement(desk.Screen(), *top).Windows();
        },
        20s))
        << what << ": the stack of " << count << " docks tops at row " << (top ? std::to_string(*top) : "(not stacked)")
        << "; the stage stands at " << Describe(StageNow(false));
  }
  WindowId dock = 0;
};

TEST_F(StageOnI3Docks, StandsOnI3barAboveThePanel) {
  const Rect screen = desk.Screen();
  ASSERT_EQ(desk.WorkArea(), screen) << "i3 publishes a work area after all";
  const auto bar = Panels("i3bar"), panel = Panels("tint2");
  ASSERT_EQ(bar.size(), 1u);
  ASSERT_EQ(panel.size(), 1u);
  ASSERT_EQ(panel.front().bottom(), screen.bottom()) << "the panel is not at the bottom";
  ASSERT_EQ(bar.front().bottom(), panel.front().y) << "i3bar is not stacked on the panel";
  ASSERT_NO_FATAL_FAILURE(StartGame());
  const int barTop = bar.front().y;
  ExpectStage(Placement(screen, barTop), "after start-up");
  for (const auto& [role, r] : StageNow(true)) {
    EXPECT_LE(r.bottom(), barTop + (role == "FrmBase" ? 1 : 0)) << role << " reaches into i3bar";
  }
}

// A panel like Budgie's joins the stack, the tint2 panel goes, then the
// new panel does: the stage stays on top of whatever is stacked.
TEST_F(StageOnI3Docks, FollowsTheStackAsDocksComeAndGo) {
  ASSERT_NO_FATAL_FAILURE(StartGame());
  ExpectOnTheStack(2, "i3bar on the panel");

  const Rect screen = desk.Screen();
  dock = desk.CreateDock({0, screen.bottom() - kShadowedPanelHeight, screen.width, kShadowedPanelHeight}, kShadowRows,
                         kShadowedPanelStrut);
  ExpectOnTheStack(3, "a shadowed panel stacked too");

  kill(pid_t(std::atoi(Env("DOSUKOI_PANEL_PID").c_str())), SIGTERM);
  ExpectOnTheStack(2, "the tint2 panel gone");

  desk.Destroy(dock);
  dock = 0;
  ExpectOnTheStack(1, "only i3bar left");
}

// --- XFCE as a new user gets it ----------------------------------------------

class StageOnXfce : public WorkAreaDesktop {
 protected:
  const char* Wm() const override { return "xfce"; }
};

TEST_F(StageOnXfce, TheWholeStageStandsAboveTheDock) {
  const Rect screen = desk.Screen();
  std::optional<Rect> dock;
  ASSERT_TRUE(e2e::WaitUntil([&] { return (dock = PanelAtTheBottomOf(screen, "xfce4-panel")).has_value(); }, 20s))
      << "no dock at the bottom";
  ASSERT_LT(dock->width, screen.width) << "the dock is a full-width panel";
  ASSERT_NO_FATAL_FAILURE(StartGame());
  const Placement at(screen, dock->y);
  ExpectStage(at, "after start-up");
  for (const auto& [role, r] : StageNow(true)) {
    EXPECT_LE(r.bottom(), dock->y + (role == "FrmBase" ? 1 : 0)) << role << " reaches into the dock";
  }
}

// The dock hides when a window covers it (its "intelligent" hiding): the
// stage goes down with it and comes back up when the dock does.
TEST_F(StageOnXfce, TheStageFollowsTheDockAsItHidesAndComesBack) {
  const Rect screen = desk.Screen();
  std::optional<Rect> dock;
  ASSERT_TRUE(e2e::WaitUntil([&] { return (dock = PanelAtTheBottomOf(screen, "xfce4-panel")).has_value(); }, 20s));
  const Rect shown = *dock;
  ASSERT_NO_FATAL_FAILURE(StartGame());
  ExpectStage(Placement(screen, shown.y), "the dock shown");

  const WindowId cover =
      desk.CreateNormalWindow({shown.x, shown.y - 200, shown.width, 200 + shown.height}, 0x808080, "cover");
  ASSERT_TRUE(e2e::WaitUntil([&] { return !PanelAtTheBottomOf(screen, "xfce4-panel").has_value(); }, 20s))
      << "the dock did not hide under a window";
  // It slides down until a few pixels show, or goes; what is left of it on
  // the monitor still holds the stage.
  auto hiddenBottom = [&] {
    int bottom = screen.bottom();
    for (const Rect& r : Panels("xfce4-panel", 1)) {
      if (r.x < shown.right() && r.right() > shown.x && r.y > screen.y + 100 && r.y < bottom) bottom = r.y;
    }
    return bottom;
  };
  int bottom = 0;
  EXPECT_TRUE(e2e::WaitUntil(
      [&] {
        bottom = hiddenBottom();
        return bottom >= screen.bottom() - 8 && StageNow(false) == Placement(screen, bottom).Windows();
      },
      10s))
      << "the dock hidden down to row " << bottom << ": the stage stands at " << Describe(StageNow(false));

  desk.Destroy(cover);
  ASSERT_TRUE(e2e::WaitUntil([&] { return PanelAtTheBottomOf(screen, "xfce4-panel") == shown; }, 20s))
      << "the dock did not come back";
  ExpectStage(Placement(screen, shown.y), "the dock back");
}

// One full-width panel at the bottom that reserves a strut, the dock gone:
// the panel configured through xfconf and restarted. Changes the desktop
// for good, so it comes last.
TEST_F(StageOnXfce, ZzOneBottomPanelWithAStrut) {
  const Rect screen = desk.Screen();
  for (const std::string& command :
       {std::string("xfconf-query -c xfce4-panel -p /panels -t int -s 1 --force-array"),
        std::string("xfconf-query -c xfce4-panel -p /panels/panel-1/position -s 'p=10;x=0;y=0'"),
        std::string("xfce4-panel -r")}) {
    const auto r = e2e::RunShellForErrors(command);
    ASSERT_EQ(r.status, 0) << command << ": " << r.errors;
  }
  // The panel restarts and xfwm4 then takes its strut into the work area,
  // each on its own time: slow on a loaded machine. On two busy cores the
  // restarted panel sometimes never came back: no panel window and nobody
  // on the session bus under the panel's name. It is then started again, as
  // a user would; a second instance started while one comes up leaves at
  // once, as the panel allows one per session.
  auto panelGone = [&] {
    if (!Panels("xfce4-panel").empty()) return false;
    const auto owner = e2e::RunShellForErrors(
        "dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
        "org.freedesktop.DBus.NameHasOwner string:org.xfce.Panel | grep -q 'boolean false'");
    return owner.status == 0;
  };
  auto lastStart = std::chrono::steady_clock::now();
  std::optional<Rect> panel;
  ASSERT_TRUE(e2e::WaitUntil(
      [&] {
        if (std::chrono::steady_clock::now() - lastStart > 5s && panelGone()) {
          e2e::RunShellForErrors("setsid xfce4-panel </dev/null >/dev/null 2>&1 &");
          lastStart = std::chrono::steady_clock::now();
        }
        panel = PanelAtTheBottomOf(screen, "xfce4-panel");
        return panel && panel->width == screen.width && Panels("xfce4-panel").size() == 1 &&
               desk.WorkArea().bottom() == panel->y;
      },
      60s))
      << "no single bottom panel with its strut in the work area: "
      << (panel ? "a bottom panel " + std::to_string(panel->width) + " wide at row " + std::to_string(panel->y)
                : std::string("no bottom panel"))
      << ", " << Panels("xfce4-panel").size() << " panels, the work area ending at row " << desk.WorkArea().bottom();
  ASSERT_NO_FATAL_FAILURE(StartGame());
  ExpectStage(Placement(screen, panel->y), "above the panel");
}

}  // namespace
