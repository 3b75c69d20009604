// The stage right after start-up, read back from a real X server: where
// every window stands, how it is shaped, what shows through it, and what a
// click on the ring does; that no window manager rearranges it and other
// windows can still be raised above it; one stage per display; and the end
// after a refused shape.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "assets/assets.h"
#include "desktop.h"
#include "outline_rects.h"
#include "platform/bmp.h"
#include "platform/qt/x11.h"
#include "sprites/outlines.h"
#include "stage/identity.h"
#include "stage_placement.h"

namespace {

using e2e::ExpectedStage;
using e2e::OutlineRects;
using e2e::Placement;
using e2e::Rect;
using namespace std::chrono_literals;

constexpr std::uint32_t kDesktopColour = 0x3a6ea5;

bool InRects(const std::vector<Rect>& rects, int x, int y) {
  return std::any_of(rects.begin(), rects.end(), [&](const Rect& r) { return r.Contains(x, y); });
}

std::string Hex(std::uint32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%06x", c);
  return buf;
}

class StageFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    sprites::RGN_LoadData();
    // Keep the pointer off the stage so it hides nothing in a screenshot.
    if (e2e::HasInputDevice()) desk.MouseMove(5, 5);
    game = std::make_unique<e2e::Program>(DOSUKOI_EXE);
    const e2e::Rect area = desk.WorkArea();
    expected = ExpectedStage(desk.Screen().width, area.bottom());
    // The message box is shown last; then the whole stage stands.
    ASSERT_TRUE(desk.WaitForViewable("FrmMbox", 20s)) << "the stage never appeared";
    for (const Placement& p : expected) {
      auto w = desk.WaitForRole(p.role, 5s);
      ASSERT_TRUE(w) << p.role << " has no window (or more than one)";
      windows.emplace_back(p, *w);
    }
    // The window manager maps and places asynchronously; let it settle.
    e2e::WaitUntil(
        [&] {
          return std::all_of(windows.begin(), windows.end(), [&](const auto& pw) {
            return desk.Viewable(pw.second) == pw.first.visible && desk.Geometry(pw.second) == pw.first.OnScreen();
          });
        },
        5s);
  }

  void TearDown() override {
    if (game) {
      EXPECT_TRUE(game->Running()) << "the game ended during the test, status " << game->ExitStatus();
      game->Kill();
    }
  }

  e2e::WindowId Of(const std::string& role) const {
    for (const auto& [p, w] : windows) {
      if (role == p.role) return w;
    }
    return 0;
  }

  // Menus, tooltips and other popups that the game has on screen.
  std::vector<e2e::WindowId> GamePopups() const {
    std::vector<e2e::WindowId> mine;
    for (e2e::WindowId w : desk.ViewablePopups()) {
      if (desk.Pid(w) == game->pid()) mine.push_back(w);
    }
    return mine;
  }

  void SaveScreenshot(const std::string& name) const {
    std::filesystem::create_directories(DOSUKOI_E2E_OUTPUT_DIR);
    desk.SavePng(std::string(DOSUKOI_E2E_OUTPUT_DIR) + "/" + name + ".png");
  }

  e2e::Desktop desk;
  std::unique_ptr<e2e::Program> game;
  std::vector<Placement> expected;
  std::vector<std::pair<Placement, e2e::WindowId>> windows;
};

using StageOnBottomPanelDesktop = StageFixture;

// Hidden windows too have their size and place on the server, ready to be
// shown.
TEST_F(StageOnBottomPanelDesktop, EveryWindowStandsWhereTheLayoutFormulasPutIt) {
  ASSERT_LT(desk.WorkArea().bottom(), desk.Screen().bottom()) << "expected a panel at the bottom";
  for (const auto& [p, w] : windows) {
    EXPECT_EQ(desk.Viewable(w), p.visible) << p.role;
    EXPECT_EQ(desk.Geometry(w), p.OnScreen()) << p.role;
  }
}

TEST_F(StageOnBottomPanelDesktop, RingOverlapsThePanelByOneRowAndTheWrestlersLeaveFiveRowsFree) {
  const int bottom = desk.WorkArea().bottom();
  EXPECT_EQ(desk.Geometry(Of("FrmBase")).bottom(), bottom + 1);
  for (const char* role : {"frmPlayer", "frmCom", "FrmDisp"}) {
    EXPECT_EQ(desk.Geometry(Of(role)).bottom(), bottom - 5) << role;
  }
  EXPECT_EQ(desk.Geometry(Of("frmCom")).x, desk.Screen().width / 2 - 4) << "60 twips left of the centre";
}

// The first click on the message box sets a bout up: the face-off figure
// stands where start-up placed it. The second starts the bout; the bear
// appears with its left edge 60 twips (4 pixels) left of the centre and
// only moves left from there, one pixel per 200 ms tick at most.
TEST_F(StageOnBottomPanelDesktop, ClicksOnTheMessageBoxShowTheFaceOffThenTheWrestlersOnTheGround) {
  const Rect mbox = desk.Geometry(Of("FrmMbox"));
  const Placement faceOff = expected[5], bear = expected[4];
  ASSERT_STREQ(faceOff.role, "FrmDisp");
  ASSERT_STREQ(bear.role, "frmCom");

  desk.ClickAt(mbox.x + mbox.width / 2, mbox.y + mbox.height / 2, 1);
  ASSERT_TRUE(e2e::WaitUntil([&] { return desk.Viewable(Of("FrmDisp")); }, 5s)) << "no face-off after the first click";
  EXPECT_TRUE(e2e::WaitUntil([&] { return desk.Geometry(Of("FrmDisp")) == faceOff.OnScreen(); }, 2s))
      << desk.Geometry(Of("FrmDisp"));
  EXPECT_EQ(desk.ShapeRectangles(Of("FrmDisp"), e2e::ShapeKind::Bounding), OutlineRects(12));
  EXPECT_FALSE(desk.Viewable(Of("frmPlayer")));
  EXPECT_FALSE(desk.Viewable(Of("frmCom")));

  desk.ClickAt(mbox.x + mbox.width / 2, mbox.y + mbox.height / 2, 1);
  auto lastUnseen = std::chrono::steady_clock::now();
  std::optional<Rect> seen;
  e2e::WaitUntil(
      [&] {
        const auto before = std::chrono::steady_clock::now();
        if (desk.Viewable(Of("frmCom"))) {
          seen = desk.Geometry(Of("frmCom"));
          return true;
        }
        lastUnseen = before;
        return false;
      },
      10s);
  ASSERT_TRUE(seen) << "the bear never appeared";
  const auto gap = std::chrono::steady_clock::now() - lastUnseen;
  const int steps = int(gap / 200ms) + 1;
  const Rect at = bear.OnScreen();
  EXPECT_EQ(at.x, desk.Screen().width / 2 - 4);
  EXPECT_LE(seen->x, at.x);
  EXPECT_GE(seen->x, at.x - steps) << "seen within " << steps << " ticks of appearing";
  EXPECT_EQ(seen->width, at.width);
  EXPECT_EQ(seen->height, at.height);
  EXPECT_EQ(desk.ShapeRectangles(Of("frmCom"), e2e::ShapeKind::Bounding), OutlineRects(8));
}

// The bounding shape is the outline record itself. Input is clipped to the
// bounding shape by the server, so the input shape only has to leave every
// outline pixel clickable.
TEST_F(StageOnBottomPanelDesktop, SpriteWindowsAreShapedToTheirOutlines) {
  for (const auto& [p, w] : windows) {
    if (p.pose < 0) continue;
    const auto outline = OutlineRects(p.pose);
    EXPECT_EQ(desk.ShapeRectangles(w, e2e::ShapeKind::Bounding), outline) << p.role << " bounding shape";
    const auto input = desk.ShapeRectangles(w, e2e::ShapeKind::Input);
    for (const Rect& r : outline) {
      for (int y = r.y; y < r.bottom(); ++y) {
        for (int x = r.x; x < r.right(); ++x) {
          ASSERT_TRUE(InRects(input, x, y)) << p.role << " takes no input at outline pixel " << x << ',' << y;
        }
      }
    }
  }
}

TEST_F(StageOnBottomPanelDesktop, StageWindowsHaveNoTaskbarOrPagerEntry) {
  for (const auto& [p, w] : windows) {
    if (!p.visible) continue;
    const auto state = desk.NetWmState(w);
    EXPECT_TRUE(std::count(state.begin(), state.end(), "_NET_WM_STATE_SKIP_TASKBAR")) << p.role;
    EXPECT_TRUE(std::count(state.begin(), state.end(), "_NET_WM_STATE_SKIP_PAGER")) << p.role;
  }
}

// Outside its outline a sprite window shows the desktop; inside, its pose
// picture pixel for pixel. Pixels that another stage window or the panel
// may cover are left out.
TEST_F(StageOnBottomPanelDesktop, DesktopShowsThroughOutsideTheOutlinesAndThePictureInside) {
  struct Shown {
    Rect rect;
    std::vector<Rect> outline;  // relative to rect
    plat::Bitmap picture;
  };
  std::vector<Shown> shown;
  for (const auto& [p, w] : windows) {
    if (!p.visible) continue;
    Shown s{desk.Geometry(w), {}, {}};
    if (p.pose >= 0) {
      s.outline = OutlineRects(p.pose);
      const auto bytes = assets::PoseBmp(p.pose);
      auto bitmap = plat::DecodeBmp(bytes.data(), bytes.size());
      ASSERT_TRUE(bitmap) << p.role;
      s.picture = std::move(*bitmap);
    } else {
      s.outline = {{0, 0, s.rect.width, s.rect.height}};
    }
    shown.push_back(std::move(s));
  }
  auto coveredBy = [&](int x, int y) {
    int n = 0;
    for (const Shown& s : shown) n += s.rect.Contains(x, y) && InRects(s.outline, x - s.rect.x, y - s.rect.y);
    return n;
  };

  const Rect work = desk.WorkArea();
  desk.MouseMove(5, 5);
  desk.Sync();
  const e2e::Capture screen = desk.GrabScreen();
  for (const Shown& s : shown) {
    if (s.picture.pixels.empty()) continue;
    int outside = 0, inside = 0, checkedOutside = 0, checkedInside = 0;
    for (int y = s.rect.y; y < s.rect.bottom(); ++y) {
      for (int x = s.rect.x; x < s.rect.right(); ++x) {
        const bool in = InRects(s.outline, x - s.rect.x, y - s.rect.y);
        ++(in ? inside : outside);
        if (!work.Contains(x, y)) continue;
        const int covers = coveredBy(x, y);
        if (!in && covers == 0) {
          ASSERT_EQ(Hex(screen.At(x, y)), Hex(kDesktopColour))
              << "at " << x << ',' << y << " outside the outline of " << s.rect;
          ++checkedOutside;
        } else if (in && covers == 1) {
          ASSERT_EQ(Hex(screen.At(x, y)), Hex(s.picture.At(x - s.rect.x, y - s.rect.y)))
              << "at " << x << ',' << y << " inside the outline of " << s.rect;
          ++checkedInside;
        }
      }
    }
    // Overlaps and the panel may hide some pixels, but never most of them.
    EXPECT_GT(checkedOutside * 2, outside) << s.rect;
    EXPECT_GT(checkedInside * 2, inside) << s.rect;
  }
  SaveScreenshot("stage");
}

TEST_F(StageOnBottomPanelDesktop, RightClickOnTheRingOpensTheMenu) {
  const Rect ring = desk.Geometry(Of("FrmBase"));
  // Row 7, column 10 of the ring lies inside its outline and under no wrestler.
  ASSERT_TRUE(InRects(OutlineRects(0), 10, 7));
  ASSERT_TRUE(GamePopups().empty());
  desk.ClickAt(ring.x + 10, ring.y + 7, 3);
  EXPECT_TRUE(e2e::WaitUntil([&] { return !GamePopups().empty(); }, 5s)) << "no menu opened";
  SaveScreenshot("ring_menu");
  desk.Key("Escape");
  EXPECT_TRUE(e2e::WaitUntil([&] { return GamePopups().empty(); }, 5s)) << "the menu did not close";
}

TEST_F(StageOnBottomPanelDesktop, ClicksOnTransparentRingPixelsFallThrough) {
  const Rect ring = desk.Geometry(Of("FrmBase"));
  // The four top rows and the outermost columns are outside the outline.
  const std::vector<std::pair<int, int>> transparent = {{38, 1}, {20, 3}, {0, 8}, {75, 8}};
  for (const auto& [x, y] : transparent) {
    ASSERT_FALSE(InRects(OutlineRects(0), x, y)) << x << ',' << y;
    desk.ClickAt(ring.x + x, ring.y + y, 3);
    EXPECT_FALSE(e2e::WaitUntil([&] { return !GamePopups().empty(); }, 700ms))
        << "a right-click at ring pixel " << x << ',' << y << " opened a menu";
    if (!GamePopups().empty()) desk.Key("Escape");
  }
}

TEST_F(StageOnBottomPanelDesktop, LeftAndMiddleClicksOnTheRingOpenNoMenu) {
  const Rect ring = desk.Geometry(Of("FrmBase"));
  for (int button : {1, 2}) {
    desk.ClickAt(ring.x + 10, ring.y + 7, button);
    EXPECT_FALSE(e2e::WaitUntil([&] { return !GamePopups().empty(); }, 700ms)) << "button " << button;
    if (!GamePopups().empty()) desk.Key("Escape");
  }
}

// On every desktop (openbox with its panel, the tiling i3, no window manager
// at all, weston's XWayland) the stage windows are no window manager's:
// unframed, unlisted, exactly where the formulas put them.
using StageOnAnyDesktop = StageFixture;

TEST_F(StageOnAnyDesktop, WindowsBypassTheWindowManagerAndStandWhereTheFormulasPutThem) {
  for (const auto& [p, w] : windows) {
    SCOPED_TRACE(p.role);
    EXPECT_TRUE(desk.OverrideRedirect(w));
    EXPECT_EQ(desk.TopLevel(w), w) << "reparented into a frame";
    EXPECT_EQ(desk.Viewable(w), p.visible);
    EXPECT_EQ(desk.Geometry(w), p.OnScreen());
    const Rect whole{0, 0, p.OnScreen().width, p.OnScreen().height};
    EXPECT_EQ(desk.ShapeRectangles(w, e2e::ShapeKind::Bounding),
              p.pose >= 0 ? OutlineRects(p.pose) : std::vector<Rect>{whole});
  }
}

// Start-up shows the ring, the gauge, the boy and the message box in this
// order; each stands above the ones shown before it.
TEST_F(StageOnAnyDesktop, WindowsShownLaterStandAboveTheOnesShownBefore) {
  const auto stack = desk.Stacking();
  std::vector<long> at;
  for (const char* role : {"FrmBase", "frmPow", "frmPlayer", "FrmMbox"})
    at.push_back(std::find(stack.begin(), stack.end(), Of(role)) - stack.begin());
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << at[0] << ' ' << at[1] << ' ' << at[2] << ' ' << at[3];
}

TEST_F(StageOnAnyDesktop, NoStageWindowIsListedForATaskbarOrPager) {
  const auto listed = desk.ClientList();
  for (const auto& [p, w] : windows) {
    EXPECT_EQ(std::count(listed.begin(), listed.end(), w), 0) << p.role << " is in _NET_CLIENT_LIST";
    if (!p.visible) continue;
    const auto state = desk.NetWmState(w);
    EXPECT_TRUE(std::count(state.begin(), state.end(), "_NET_WM_STATE_SKIP_TASKBAR")) << p.role;
    EXPECT_TRUE(std::count(state.begin(), state.end(), "_NET_WM_STATE_SKIP_PAGER")) << p.role;
  }
}

// The stage is not topmost: another program's window raised after it
// stands above every stage window and hides the message box.
TEST_F(StageOnAnyDesktop, AWindowRaisedLaterStandsAboveTheStage) {
  // i3 stacks its own windows only relative to one another, never above a
  // window it does not manage; there the stage stays above them.
  if (e2e::WindowManager() == "i3") GTEST_SKIP() << "i3 raises its windows above its own only";
  constexpr std::uint32_t kOther = 0xc03030;
  const Rect mbox = desk.Geometry(Of("FrmMbox"));
  const Rect over{mbox.x - 20, mbox.y - 20, mbox.width + 40, mbox.height + 80};
  const e2e::WindowId other = desk.CreateNormalWindow(over, kOther, "another program");
  auto aboveTheStage = [&] {
    const auto stack = desk.Stacking();
    const auto at = [&](e2e::WindowId w) { return std::find(stack.begin(), stack.end(), desk.TopLevel(w)); };
    return desk.Viewable(other) && std::all_of(windows.begin(), windows.end(), [&](const auto& pw) {
             return !desk.Viewable(pw.second) || at(pw.second) < at(other);
           });
  };
  desk.Raise(other);
  EXPECT_TRUE(e2e::WaitUntil(aboveTheStage, 5s)) << "a stage window stands above the raised window";
  // weston composites its X windows itself; its X root holds no pixels.
  if (e2e::WindowManager() != "weston") {
    const int x = mbox.x + mbox.width / 2, y = mbox.y + mbox.height / 2;
    EXPECT_TRUE(e2e::WaitUntil(
        [&] {
          return desk.Grab({x, y, 1, 1}).At(x, y) == kOther;
        },
        5s))
        << "the message box shows through the raised window";
  }
  desk.Destroy(other);
}

// The popup menu opens at the pointer and takes the keyboard without any
// window manager; a left click on the message box sets a bout up.
TEST_F(StageOnAnyDesktop, MenuOpensAtThePointerAndTheMessageBoxTakesClicks) {
  if (!e2e::HasInputDevice()) GTEST_SKIP() << "this desktop has no input device (weston's headless backend)";
  const Rect ring = desk.Geometry(Of("FrmBase"));
  const int px = ring.x + 10, py = ring.y + 7;
  desk.ClickAt(px, py, 3);
  std::vector<e2e::WindowId> menus;
  ASSERT_TRUE(e2e::WaitUntil(
      [&] {
        menus = GamePopups();
        return !menus.empty();
      },
      5s))
      << "no menu opened";
  const Rect menu = desk.Geometry(menus.front());
  EXPECT_LE(std::abs(menu.x - px), 1) << menu;
  EXPECT_TRUE(std::abs(menu.y - py) <= 1 || std::abs(menu.bottom() - py) <= 1) << menu << " for a click at " << py;
  const Rect screen = desk.Screen();
  EXPECT_TRUE(menu.x >= 0 && menu.y >= 0 && menu.right() <= screen.right() && menu.bottom() <= screen.bottom()) << menu;
  desk.Key("Escape");
  EXPECT_TRUE(e2e::WaitUntil([&] { return GamePopups().empty(); }, 5s)) << "the menu did not close";

  const Rect mbox = desk.Geometry(Of("FrmMbox"));
  desk.ClickAt(mbox.x + mbox.width / 2, mbox.y + mbox.height / 2, 1);
  EXPECT_TRUE(e2e::WaitUntil([&] { return desk.Viewable(Of("FrmDisp")); }, 5s)) << "no face-off after the click";
  EXPECT_EQ(desk.Geometry(Of("FrmDisp")), expected[5].OnScreen());
}

// A second start on a display that has a stage finds it, says so and ends
// without showing anything; the first stage goes on as it was.
using OneStagePerDisplay = StageFixture;

TEST_F(OneStagePerDisplay, SecondStartSaysSoInOneLineAndLeavesTheFirstAlone) {
  const e2e::WindowId owner = desk.SelectionOwner(plat::x11::StageSelection(0));
  ASSERT_NE(owner, 0u) << "the first stage owns no selection";
  EXPECT_EQ(desk.Pid(owner), game->pid());
  std::vector<std::pair<e2e::WindowId, Rect>> before;
  for (const auto& [p, w] : windows) before.emplace_back(w, desk.Geometry(w));

  e2e::Desktop::MapWatch maps;
  const auto [status, text] = e2e::RunShellForErrors(std::string("timeout 10 ") + DOSUKOI_EXE);
  EXPECT_EQ(status, 3);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
  EXPECT_NE(text.find("already running"), std::string::npos) << text;
  EXPECT_TRUE(maps.Mapped().empty()) << "the second start mapped a window";

  ASSERT_TRUE(game->Running());
  EXPECT_EQ(desk.SelectionOwner(plat::x11::StageSelection(0)), owner);
  for (const auto& [w, r] : before) EXPECT_EQ(desk.Geometry(w), r);
  for (const auto& [p, w] : windows) EXPECT_EQ(desk.Viewable(w), p.visible) << p.role;
  if (e2e::HasInputDevice()) {
    const Rect mbox = desk.Geometry(Of("FrmMbox"));
    desk.ClickAt(mbox.x + mbox.width / 2, mbox.y + mbox.height / 2, 1);
    EXPECT_TRUE(e2e::WaitUntil([&] { return desk.Viewable(Of("FrmDisp")); }, 5s)) << "the first stage stopped playing";
  }
}

TEST_F(OneStagePerDisplay, StartOnAnotherDisplayRunsAStageOfItsOwn) {
  e2e::XServer other;
  e2e::Program second(DOSUKOI_EXE, {}, {"DISPLAY=" + other.name()});
  e2e::Desktop there(other.name());
  const auto mbox = there.WaitForViewable("FrmMbox", 20s);
  EXPECT_TRUE(mbox) << "no stage on the other display";
  EXPECT_TRUE(second.Running());
  if (mbox) {
    EXPECT_EQ(there.Pid(there.SelectionOwner(plat::x11::StageSelection(0))), second.pid());
  }
  EXPECT_TRUE(game->Running());
  EXPECT_EQ(desk.Pid(desk.SelectionOwner(plat::x11::StageSelection(0))), game->pid());
  EXPECT_TRUE(desk.Viewable(Of("FrmMbox")));
  second.Kill();
}

// A server that refuses window shapes: the box says so, and the program ends
// with status 1 once it is answered. Debian 12's X servers cannot turn the
// Shape extension off, so a preloaded library makes the program's query of
// it answer no.
TEST(StageWithoutShapes, RefusedShapeIsReportedAndTheProgramEndsWithStatusOne) {
  if (!e2e::HasInputDevice()) GTEST_SKIP() << "this desktop has no input device (weston's headless backend)";
  e2e::Desktop desk;
  const char* asan = std::getenv("ASAN_OPTIONS");
  e2e::Program game(
      DOSUKOI_EXE, {},
      {std::string("LD_PRELOAD=") + DOSUKOI_NO_SHAPE_LIB,
       std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0"});
  // The box is the program's one window with its title; the stage never shows.
  std::optional<e2e::WindowId> box;
  e2e::WaitUntil(
      [&] {
        for (e2e::WindowId w : desk.AllWindows()) {
          if (desk.Pid(w) == game.pid() && desk.Viewable(w) &&
              desk.StringProperty(w, "_NET_WM_NAME") == stage::kAppTitle)
            box = w;
        }
        return box.has_value() || !game.Running();
      },
      20s);
  ASSERT_TRUE(box) << "no failure box; the program ended with status " << game.ExitStatus();
  for (const char* role : {"FrmBase", "frmPow", "FrmMbox", "frmPlayer"}) {
    for (e2e::WindowId w : desk.FindByRole(role)) EXPECT_FALSE(desk.Viewable(w)) << role << " shows";
  }
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(game.Running()) << "ended before the box was answered";
  desk.Key("Return");
  EXPECT_TRUE(e2e::WaitUntil([&] { return !game.Running(); }, 5s)) << "still running after the box was answered";
  EXPECT_EQ(game.ExitStatus(), 1);
}

// With the panel along the top the work area reaches the screen's bottom
// edge, and the stage stands on it.
using StageOnTopPanel = StageFixture;

TEST_F(StageOnTopPanel, StageStandsOnTheScreensBottomEdge) {
  const Rect screen = desk.Screen();
  ASSERT_GT(desk.WorkArea().y, 0) << "expected a panel at the top";
  ASSERT_EQ(desk.WorkArea().bottom(), screen.bottom());
  for (const auto& [p, w] : windows) {
    EXPECT_EQ(desk.Viewable(w), p.visible) << p.role;
    EXPECT_EQ(desk.Geometry(w), p.OnScreen()) << p.role;
  }
  EXPECT_EQ(desk.Geometry(Of("FrmBase")).bottom(), screen.bottom() + 1);
  EXPECT_EQ(desk.Geometry(Of("frmPlayer")).bottom(), screen.bottom() - 5);
  SaveScreenshot("stage_top_panel");
}

}  // namespace
