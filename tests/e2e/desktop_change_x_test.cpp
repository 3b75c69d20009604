// The stage follows the desktop on a real X server: the panel goes and comes
// back, moves to the top, the screen changes its resolution with RandR; each
// time the whole stage stands on the new bottom of the work area within a
// second, and a bout under way goes on to its result.
//
// Runs under with_desktop.sh --resizable (its suite is filtered into its own
// CTest entry). The tests replace the desktop's panel with their own and put
// back a bottom panel on a 1280x800 screen when they end.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QScreen>

#include "desktop.h"
#include "outline_rects.h"
#include "platform/qt/qt_platform.h"
#include "sprites/outlines.h"
#include "sprites/poses.h"
#include "stage_placement.h"

namespace {

using e2e::Rect;
using e2e::WindowId;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kPanelHeight = 30;
using sprites::kBearPushing;
using sprites::kBoyFaceDown;
using sprites::kBoyOnBack;

// Where start-up puts a window on a screen `width` pixels wide whose work
// area ends at row `workBottom`, in pixels.
struct Lines {
  Lines(int width, int workBottom) : lines(width, workBottom), windows(e2e::ExpectedStageRects(0, width, workBottom)) {}
  Rect Ring() const { return windows.at("FrmBase"); }
  Rect Gauge() const { return windows.at("frmPow"); }
  Rect Mbox() const { return windows.at("FrmMbox"); }
  Rect FaceOff() const { return windows.at("FrmDisp"); }
  Rect BoyFront() const { return windows.at("frmPlayer"); }
  int Ground() const { return e2e::Px(lines.groundTop); }
  // The wrestlers' lefts as a bout is set up.
  int BoySetUpLeft() const { return e2e::Px(lines.BoySetUpLeft()); }
  int BearSetUpLeft() const { return e2e::Px(lines.BearSetUpLeft()); }
  e2e::StageLines lines;
  std::map<std::string, Rect> windows;
};

// The panel: the desktop's own at first, then one started here, which
// lives until the test program ends. What it is and the screen's size
// carry over from test to test.
struct DesktopState {
  bool panelTop = false;
  bool panelRunning = true;
  int width = 1280, height = 800;
  std::unique_ptr<e2e::Program> ours;
  bool originalRunning = true;
};
DesktopState& State() {
  static DesktopState s;
  return s;
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Changes the desktop and puts it back afterwards.
class DesktopChanges : public ::testing::Test {
 protected:
  // openbox with the tint2 panel of with_desktop.sh: the tests replace it.
  static bool PanelDesktop() {
    return !Env("DOSUKOI_PANEL_PID").empty() && (Env("DOSUKOI_WM").empty() || Env("DOSUKOI_WM") == "openbox");
  }
  void SetUp() override {
    if (!PanelDesktop()) GTEST_SKIP() << "needs with_desktop.sh with openbox and its panel";
    ASSERT_TRUE(WaitForWorkArea(Expected()));
  }
  void TearDown() override {
    if (!PanelDesktop()) return;
    // The next test starts on the usual desktop.
    if (State().width != 1280) Resize(1280, 800);
    if (!State().panelRunning || State().panelTop) StartPanel(false);
    WaitForWorkArea(Expected());
  }

  // The work area the desktop should have now.
  static Rect Expected() {
    const DesktopState& s = State();
    if (!s.panelRunning) return {0, 0, s.width, s.height};
    if (s.panelTop) return {0, kPanelHeight, s.width, s.height - kPanelHeight};
    return {0, 0, s.width, s.height - kPanelHeight};
  }
  bool WaitForWorkArea(const Rect& want) {
    Rect got;
    const bool ok = e2e::WaitUntil([&] { return (got = desk.WorkArea()) == want; }, 10s);
    EXPECT_TRUE(ok) << "the work area is " << got << ", not " << want;
    return ok;
  }
  // The stage's lines on the desktop as it stands: the stage rests on the
  // bottom of the work area and is centred on the whole screen.
  static Lines Now() { return Lines(State().width, Expected().bottom()); }

  void KillPanel() {
    DesktopState& s = State();
    if (s.ours) {
      s.ours->Kill();
      s.ours.reset();
    } else if (s.originalRunning) {
      kill(pid_t(std::atoi(Env("DOSUKOI_PANEL_PID").c_str())), SIGTERM);
      s.originalRunning = false;
    }
    s.panelRunning = false;
  }
  void StartPanel(bool top) {
    KillPanel();
    DesktopState& s = State();
    // exec: the shell becomes the panel, so its pid is the panel's.
    const std::string config = Env(top ? "DOSUKOI_TINT2RC_TOP" : "DOSUKOI_TINT2RC_BOTTOM");
    s.ours = std::make_unique<e2e::Program>(
        "/bin/sh", std::vector<std::string>{"-c", "exec tint2 -c '" + config + "' >/dev/null 2>&1"});
    s.panelRunning = true;
    s.panelTop = top;
  }
  void Resize(int width, int height) {
    const std::string mode = std::to_string(width) + "x" + std::to_string(height);
    ASSERT_EQ(e2e::Run({"xrandr", "--output", "screen", "--mode", mode, "--dpi", "96"}), 0) << mode;
    State().width = width;
    State().height = height;
  }

  e2e::Desktop desk;
};

// The program on a changing desktop.
class StageFollowsTheDesktop : public DesktopChanges, protected e2e::StageWindows {
 protected:
  void SetUp() override {
    DesktopChanges::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    sprites::RGN_LoadData();
    desk.MouseMove(5, 5);
    game = std::make_unique<e2e::Program>(DOSUKOI_EXE);
    ASSERT_TRUE(desk.WaitForStage(*this)) << "the stage never appeared";
    ASSERT_TRUE(WaitForStage(Now(), 5s)) << "the stage did not stand where start-up puts it";
  }

  void TearDown() override {
    if (HasFailure()) {
      std::filesystem::create_directories(DOSUKOI_E2E_OUTPUT_DIR);
      desk.SavePng(std::string(DOSUKOI_E2E_OUTPUT_DIR) + "/desktop_change_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png");
    }
    if (game) {
      EXPECT_TRUE(game->Running()) << "the game ended, status " << game->ExitStatus();
      game->Kill();
    }
    DesktopChanges::TearDown();
  }

  // The ring, the gauge, the message box and the face-off figure where
  // start-up puts them.
  bool FixedWindowsStand(const Lines& on) const {
    return desk.Geometry(ring) == on.Ring() && desk.Geometry(pow) == on.Gauge() && desk.Geometry(mbox) == on.Mbox() &&
           desk.Geometry(disp) == on.FaceOff();
  }
  // The whole waiting stage: the boy in front of the ring, the bear hidden
  // where a bout would put it.
  bool StageStands(const Lines& on) const {
    const Rect b = desk.Geometry(bear);
    return FixedWindowsStand(on) && desk.Geometry(boy) == on.BoyFront() && b.x == on.BearSetUpLeft() &&
           b.y == on.Ground();
  }
  bool WaitForStage(const Lines& on, std::chrono::milliseconds timeout) const {
    return e2e::WaitUntil([&] { return StageStands(on); }, timeout);
  }
  void ExpectStage(const Lines& on) const {
    EXPECT_EQ(desk.Geometry(ring), on.Ring());
    EXPECT_EQ(desk.Geometry(pow), on.Gauge());
    EXPECT_EQ(desk.Geometry(mbox), on.Mbox());
    EXPECT_EQ(desk.Geometry(disp), on.FaceOff());
  }

  // Changes the desktop, waits until the work area tells it, and returns
  // how long the stage then took to follow (nullopt: not within 3 s).
  std::optional<double> Follow(const std::function<void()>& change, const std::function<bool(const Lines&)>& stands) {
    const auto changed = Clock::now();
    change();
    if (!WaitForWorkArea(Expected())) return std::nullopt;
    const auto told = Clock::now();
    const Lines on = Now();
    if (!e2e::WaitUntil([&] { return stands(on); }, 3s)) return std::nullopt;
    auto since = [](Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); };
    const double s = since(told);
    std::printf("the stage followed %.3f s after the work area changed, %.3f s after the desktop was changed\n", s,
                since(changed));
    return s;
  }
  void ExpectFollowedWithinASecond(const std::optional<double>& s, const char* what) {
    ASSERT_TRUE(s.has_value()) << what << ": the stage did not follow within 3 s";
    EXPECT_LE(*s, 1.0) << what;
  }

  int PoseOf(WindowId w, const std::vector<int>& candidates) const {
    const auto shape = desk.ShapeRectangles(w, e2e::ShapeKind::Bounding);
    for (int pose : candidates) {
      if (shape == e2e::OutlineRects(pose)) return pose;
    }
    return -1;
  }
  void ClickMessageBox() const {
    const Rect m = desk.Geometry(mbox);
    desk.ClickAt(m.x + m.width / 2, m.y + m.height / 2, 1);
    desk.MouseMove(5, 5);
  }

  std::unique_ptr<e2e::Program> game;
};

TEST_F(StageFollowsTheDesktop, PanelGoneAndBackWhileWaitingMovesTheStageWithinASecond) {
  auto stage = [&](const Lines& on) { return StageStands(on); };
  ExpectFollowedWithinASecond(Follow([&] { KillPanel(); }, stage), "panel killed");
  EXPECT_EQ(desk.Geometry(ring).bottom(), 801) << "the ring's lowest row lies one below the screen";
  ExpectFollowedWithinASecond(Follow([&] { StartPanel(false); }, stage), "panel started again");
  // The game goes on: a click sets the bout up on the stage as it stands.
  ClickMessageBox();
  EXPECT_TRUE(e2e::WaitUntil([&] { return desk.Viewable(disp); }, 3s)) << "no bout set up";
  ExpectStage(Now());
  const Rect b = desk.Geometry(boy);
  EXPECT_EQ(b.x, Now().BoySetUpLeft());
  EXPECT_EQ(b.y, Now().Ground());
}

// The pointer stays still, so the bear alone closes the gap and wins; the
// panel goes in the approach and comes back later in the bout.
TEST_F(StageFollowsTheDesktop, PanelGoneAndBackDuringABoutMovesTheWrestlersAndTheBoutComesToItsResult) {
  ClickMessageBox();
  ASSERT_TRUE(e2e::WaitUntil([&] { return desk.Viewable(disp); }, 10s));
  // A click the set-up's last pump takes is lost; the call's start shows in
  // the message box ("Click!" goes).
  const e2e::Capture waiting = desk.Grab(desk.Geometry(mbox));
  ASSERT_TRUE(e2e::ClickUntil([&] { ClickMessageBox(); }, [&] { return desk.ChangedSince(waiting); },
                              [&] { return desk.Viewable(boy) && desk.Viewable(bear); }, 20s));
  const int boyLeft = Now().BoySetUpLeft();

  // A wrestler stands on the ground or hops two pixels above it; after the
  // bout the loser may lie six pixels lower, pushed out.
  auto onGround = [&](const Lines& on, WindowId w) {
    const int y = desk.Geometry(w).y;
    return y == on.Ground() || y == on.Ground() - 2 || y == on.Ground() + 6;
  };
  auto bout = [&](const Lines& on) { return FixedWindowsStand(on) && onGround(on, boy) && onGround(on, bear); };
  // In the approach the boy, who never shoves, keeps his place.
  auto approach = [&](const Lines& on) { return bout(on) && desk.Geometry(boy).x == boyLeft; };
  ASSERT_TRUE(desk.Viewable(mbox)) << "the wrestlers met before the panel went";
  ExpectFollowedWithinASecond(Follow([&] { KillPanel(); }, approach), "panel killed in the approach");
  std::this_thread::sleep_for(1500ms);
  ExpectFollowedWithinASecond(Follow([&] { StartPanel(false); }, bout), "panel started again in the bout");

  // The result: the bear pushes, the boy lies where he fell, on the ground
  // as it stands now, and the message box announces it.
  ASSERT_TRUE(e2e::WaitUntil([&] { return PoseOf(bear, {kBearPushing}) == kBearPushing; }, 60s)) << "no result";
  EXPECT_TRUE(e2e::WaitUntil([&] { return PoseOf(boy, {kBoyFaceDown, kBoyOnBack}) >= 0; }, 2s)) << "the boy never fell";
  EXPECT_TRUE(e2e::WaitUntil([&] { return desk.Viewable(mbox); }, 3s)) << "no result in the message box";
  EXPECT_EQ(desk.Geometry(bear).y, Now().Ground());
  EXPECT_TRUE(onGround(Now(), boy)) << desk.Geometry(boy);
  ExpectStage(Now());
}

TEST_F(StageFollowsTheDesktop, PanelMovedToTheTopLeavesTheStageOnTheScreensBottomEdge) {
  auto stage = [&](const Lines& on) { return StageStands(on); };
  ExpectFollowedWithinASecond(Follow([&] { StartPanel(true); }, stage), "panel moved to the top");
  EXPECT_EQ(Now().lines.B, 800 * e2e::kTwipsPerGamePixel);  // 96 dpi, kept through every RandR change
  ExpectFollowedWithinASecond(Follow([&] { StartPanel(false); }, stage), "panel back at the bottom");
}

TEST_F(StageFollowsTheDesktop, ResolutionChangesMoveTheStageWithinASecond) {
  if (Env("DOSUKOI_RESIZABLE") != "1") GTEST_SKIP() << "needs with_desktop.sh --resizable";
  auto stage = [&](const Lines& on) { return StageStands(on); };
  ExpectFollowedWithinASecond(Follow([&] { Resize(1024, 768); }, stage), "1280x800 -> 1024x768");
  ExpectFollowedWithinASecond(Follow([&] { Resize(1920, 1080); }, stage), "1024x768 -> 1920x1080");
  ExpectFollowedWithinASecond(Follow([&] { Resize(1280, 800); }, stage), "1920x1080 -> 1280x800");
}

// The Qt platform under the game: ScreenChanged comes from the message loop,
// once for what Qt tells together, and Screen() already tells the new values.
class StageFollowsTheDesktopPlatform : public DesktopChanges {
 protected:
  void SetUp() override {
    DesktopChanges::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    static int argc = 1;
    static char name[] = "desktop_change_x_test";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) new QApplication(argc, argv);
    p = std::make_unique<plat::qt::QtPlatform>();
    p->ScreenChanged = [this] { told.push_back(p->Screen()); };
    // Qt's own signals, to tell how many the platform merged.
    QObject::connect(QGuiApplication::primaryScreen(), &QScreen::geometryChanged, &counter, [this] { ++qtSignals; });
    QObject::connect(QGuiApplication::primaryScreen(), &QScreen::availableGeometryChanged, &counter,
                     [this] { ++qtSignals; });
    p->DoEvents();
    told.clear();
  }
  void TearDown() override {
    p.reset();
    DesktopChanges::TearDown();
  }

  // Pumps until the platform has told of a screen whose work area is want.
  bool PumpUntilTold(const Rect& want) {
    const plat::RECT r{want.x, want.y, want.right(), want.bottom()};
    return e2e::WaitUntil(
        [&] {
          p->DoEvents();
          return !told.empty() && told.back().workAreaPx == r;
        },
        3s);
  }

  std::unique_ptr<plat::qt::QtPlatform> p;
  std::vector<plat::ScreenInfo> told;
  QObject counter;
  int qtSignals = 0;
};

TEST_F(StageFollowsTheDesktopPlatform, NewWorkAreaIsToldFromTheLoopAndNotDuringAPause) {
  KillPanel();
  ASSERT_TRUE(WaitForWorkArea(Expected()));
  // The X server has told it, but a pause runs no messages.
  p->Sleep(300);
  EXPECT_TRUE(told.empty());
  ASSERT_TRUE(PumpUntilTold(Expected())) << "no ScreenChanged with the panel gone";
  EXPECT_EQ(told.size(), 1u) << "one change, one call";
  EXPECT_EQ(told.back().screenPx, (plat::RECT{0, 0, 1280, 800}));
  EXPECT_EQ(told.back().twipsPerPixelX, 15);

  StartPanel(false);
  ASSERT_TRUE(WaitForWorkArea(Expected()));
  ASSERT_TRUE(PumpUntilTold(Expected())) << "no ScreenChanged with the panel back";
}

TEST_F(StageFollowsTheDesktopPlatform, NewResolutionIsToldWithItsGeometryAndWorkArea) {
  if (Env("DOSUKOI_RESIZABLE") != "1") GTEST_SKIP() << "needs with_desktop.sh --resizable";
  Resize(1024, 768);
  ASSERT_TRUE(WaitForWorkArea(Expected()));
  ASSERT_TRUE(PumpUntilTold(Expected())) << "no ScreenChanged after the resolution changed";
  EXPECT_EQ(told.back().screenPx, (plat::RECT{0, 0, 1024, 768}));
  EXPECT_EQ(told.back().twipsPerPixelX, 15);
  EXPECT_EQ(told.back().twipsPerPixelY, 15);
  // Qt tells the new geometry and work area by separate signals.
  EXPECT_LT(int(told.size()), qtSignals) << "nothing merged";
}

}  // namespace
