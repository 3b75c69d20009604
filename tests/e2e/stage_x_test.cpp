// The stage right after start-up, read back from a real X server: where
// every window stands, how it is shaped, what shows through it, and what a
// click on the ring does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assets/assets.h"
#include "desktop.h"
#include "outline_rects.h"
#include "platform/bmp.h"
#include "sprites/outlines.h"

namespace {

using e2e::OutlineRects;
using e2e::Rect;
using namespace std::chrono_literals;

constexpr double kTwipsPerPixel = 15;  // 1440 / 96 dpi, the desktop's density
constexpr std::uint32_t kDesktopColour = 0x3a6ea5;

// Placement formulas in twips, as the stage lays itself out.
double Round(double v) { return std::nearbyint(v); }
double Halve(double x) { return std::trunc(Round(x) / 2); }
int Px(double twips) { return int(Round(twips / kTwipsPerPixel)); }

struct Placement {
  const char* role;
  int pose;              // -1: no pose, a plain rectangle
  double width, height;  // twips
  double left, top;      // twips
  bool visible;
};

// screenWidth and workBottom in pixels.
std::vector<Placement> ExpectedStage(int screenWidth, int workBottom) {
  const double SW = screenWidth * kTwipsPerPixel;
  const double B = Round(workBottom * kTwipsPerPixel);
  const double T = kTwipsPerPixel;
  const double groundTop = Round(B - 510 - 5 * T);
  return {
      {"FrmBase", 0, 1140, 195, Halve(SW - 1140), B - 195 + T, true},
      {"frmPow", 7, 390, 90, Halve(SW - 390), B - 90 - 40 * T, true},
      {"FrmMbox", -1, 1575, 390, Halve(SW - 1575), B - 390 - 48 * T, true},
      {"frmPlayer", 6, 480, 510, Halve(SW - 480), groundTop, true},
      {"frmCom", 8, 480, 510, Halve(SW) - 60, groundTop, false},
      {"FrmDisp", 12, 690, 510, Halve(SW - 690), groundTop, false},
  };
}

Rect PixelRect(const Placement& p) { return {Px(p.left), Px(p.top), Px(p.width), Px(p.height)}; }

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
    desk.MouseMove(5, 5);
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
            return desk.Viewable(pw.second) == pw.first.visible && desk.Geometry(pw.second) == PixelRect(pw.first);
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
    EXPECT_EQ(desk.Geometry(w), PixelRect(p)) << p.role;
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
  EXPECT_TRUE(e2e::WaitUntil([&] { return desk.Geometry(Of("FrmDisp")) == PixelRect(faceOff); }, 2s))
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
  const Rect at = PixelRect(bear);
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

// With the panel along the top the work area reaches the screen's bottom
// edge, and the stage stands on it.
using StageOnTopPanel = StageFixture;

TEST_F(StageOnTopPanel, StageStandsOnTheScreensBottomEdge) {
  const Rect screen = desk.Screen();
  ASSERT_GT(desk.WorkArea().y, 0) << "expected a panel at the top";
  ASSERT_EQ(desk.WorkArea().bottom(), screen.bottom());
  for (const auto& [p, w] : windows) {
    EXPECT_EQ(desk.Viewable(w), p.visible) << p.role;
    EXPECT_EQ(desk.Geometry(w), PixelRect(p)) << p.role;
  }
  EXPECT_EQ(desk.Geometry(Of("FrmBase")).bottom(), screen.bottom() + 1);
  EXPECT_EQ(desk.Geometry(Of("frmPlayer")).bottom(), screen.bottom() - 5);
  SaveScreenshot("stage_top_panel");
}

}  // namespace
