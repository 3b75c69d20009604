// dosukoi.exe under Wine on a private X desktop: Wine makes every Win32
// window a real X window and every window region an X shape, so the stage
// can be read back from the X server as on Linux. The windows carry no role,
// so they are told apart by where they stand.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "assets/assets.h"
#include "desktop.h"
#include "net_wm_icon.h"
#include "outline_rects.h"
#include "platform/bmp.h"
#include "platform/region.h"
#include "sprites/outlines.h"
#include "stage_placement.h"
#include "wine_windows.h"

namespace {

using e2e::Placement;
using e2e::Rect;
using e2e::WindowId;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kDesktopColour = 0x3a6ea5;

// The outline of a pose as the window's shape at a scale.
std::vector<Rect> ScaledOutline(int pose, int scale) {
  std::vector<Rect> rects = e2e::OutlineRects(pose);
  for (Rect& r : rects) r = {r.x * scale, r.y * scale, r.width * scale, r.height * scale};
  return rects;
}

// The window shows the program icon, assets/icon.bmp, opaque.
void ExpectProgramIcon(const e2e::Desktop& desk, WindowId w, const char* name) {
  const auto bytes = assets::IconBmp();
  const auto bitmap = plat::DecodeBmp(bytes.data(), bytes.size());
  ASSERT_TRUE(bitmap);
  const e2e::Icon icon = e2e::NetWmIcon(desk, w);
  ASSERT_EQ(icon.width, bitmap->width) << name << " has no icon of the program's size";
  ASSERT_EQ(icon.height, bitmap->height) << name;
  int wrong = 0;
  for (int y = 0; y < icon.height; ++y)
    for (int x = 0; x < icon.width; ++x)
      if (icon.argb[std::size_t(y * icon.width + x)] != (0xff000000u | bitmap->At(x, y))) ++wrong;
  EXPECT_EQ(wrong, 0) << name;
}

plat::Region ToRegion(const std::vector<Rect>& rects) {
  std::vector<plat::RECT> out;
  for (const Rect& r : rects) out.push_back({r.x, r.y, r.right(), r.bottom()});
  return plat::Region::FromRects(out);
}

class WineStage : public testing::Test {
 protected:
  // The screen's density for the test; the prefix's LogPixels.
  virtual int Dpi() const { return 96; }
  int Scale() const { return Dpi() >= 192 ? Dpi() / 96 : 1; }
  // Where a window of the stage stands on the screen, in its pixels.
  Rect ScreenRect(const Placement& p) const { return p.Scaled(Scale()); }

  void SetUp() override {
    sprites::RGN_LoadData();
    desk.MouseMove(5, 5);
    if (Dpi() != 96) SetLogPixels(Dpi());
    game = std::make_unique<e2e::Program>(DOSUKOI_WINE_ENV,
                                          std::vector<std::string>{"--prefix", DOSUKOI_WINE_PREFIX, DOSUKOI_WIN_EXE});
    // The formulas see game pixels.
    expected = e2e::ExpectedStage(desk.Screen().width / Scale(), desk.WorkArea().bottom() / Scale());
    // Every window of the stage, shown or hidden, where the formulas put it.
    const bool found = e2e::WaitUntil(
        [&] {
          windows.clear();
          for (const Placement& p : expected) {
            const std::optional<WindowId> w = FindAt(ScreenRect(p));
            if (!w || desk.Viewable(*w) != p.visible) return false;
            windows.push_back(*w);
          }
          return true;
        },
        60s);
    if (!found) SaveScreenshot(testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_TRUE(found) << "the stage never stood where the formulas put it";
  }

  void TearDown() override {
    // The Windows process outlives the script that started it; the server
    // takes every process of the prefix with it.
    e2e::Run({DOSUKOI_WINE_ENV, "--prefix", DOSUKOI_WINE_PREFIX, "wineserver", "-k"});
    e2e::Run({DOSUKOI_WINE_ENV, "--prefix", DOSUKOI_WINE_PREFIX, "wineserver", "-w"});
    if (game) game->Kill();
    if (Dpi() != 96) SetLogPixels(96);
  }

  // Wine reads the density from the registry when a program starts.
  static void SetLogPixels(int dpi) {
    e2e::Run({DOSUKOI_WINE_ENV, "--prefix", DOSUKOI_WINE_PREFIX, "wine", "reg", "add", "HKCU\\Control Panel\\Desktop",
              "/v", "LogPixels", "/t", "REG_DWORD", "/d", std::to_string(dpi), "/f"});
    e2e::Run({DOSUKOI_WINE_ENV, "--prefix", DOSUKOI_WINE_PREFIX, "wineserver", "-w"});
  }

  bool IsGames(WindowId w) const { return wine_e2e::IsGames(desk, w); }
  std::optional<WindowId> FindAt(const Rect& r) const { return wine_e2e::FindAt(desk, r); }

  WindowId Of(const char* name) const {
    for (std::size_t i = 0; i < expected.size(); ++i)
      if (std::string(expected[i].role) == name) return windows[i];
    return 0;
  }
  const Placement& Expected(const char* name) const {
    return *std::find_if(expected.begin(), expected.end(),
                         [&](const Placement& p) { return std::string(p.role) == name; });
  }

  // Viewable popups of the game that are not stage windows: its menus (not
  // the one-pixel window that holds the keyboard while a menu is open).
  std::vector<WindowId> Menus() const {
    std::vector<WindowId> out;
    for (WindowId w : desk.ViewablePopups())
      if (IsGames(w) && std::find(windows.begin(), windows.end(), w) == windows.end() && desk.Geometry(w).width > 1)
        out.push_back(w);
    return out;
  }

  // Right-clicks an opaque pixel of the ring, waits for its menu and
  // clicks the entry at the height that entryY picks from the menu's
  // geometry; the time of that click goes to clickedAt.
  void ChooseFromRingMenu(const std::function<int(const Rect&)>& entryY, Clock::time_point* clickedAt = nullptr) {
    const auto pixel = RingPixel(true);
    ASSERT_TRUE(pixel);
    // Wine may let a click go while the stage is still settling after its
    // start: one that opened nothing is made again.
    const auto menuOpen = [&] { return Menus().size() == 1; };
    ASSERT_TRUE(e2e::ClickUntil([&] { desk.ClickAt(pixel->first, pixel->second, 3); }, menuOpen, menuOpen, 30s))
        << "no menu";
    const Rect menu = desk.Geometry(Menus().front());
    const e2e::Capture unlit = desk.Grab(menu);
    desk.MouseMove(menu.x + menu.width / 2, entryY(menu));
    // The item under the pointer lights up before the click.
    e2e::WaitUntil([&] { return desk.ChangedSince(unlit); }, 5s);
    if (clickedAt) *clickedAt = Clock::now();
    desk.Click(1);
  }

  std::vector<WindowId> ViewableGameWindows() const {
    std::vector<WindowId> out;
    for (WindowId w : desk.AllWindows())
      if (IsGames(w) && desk.Viewable(w)) out.push_back(w);
    return out;
  }

  // A pixel of the ring that no other visible window covers, inside its
  // outline (opaque) or outside it (transparent).
  std::optional<std::pair<int, int>> RingPixel(bool opaque) const {
    const Rect ring = ScreenRect(Expected("FrmBase"));
    const plat::Region shape = ToRegion(ScaledOutline(0, Scale()));
    for (int y = ring.height - 1; y >= 0; --y)
      for (int x = 0; x < ring.width; ++x) {
        if (shape.Contains(x, y) != opaque) continue;
        const int gx = ring.x + x, gy = ring.y + y;
        const bool covered = std::any_of(expected.begin(), expected.end(), [&](const Placement& p) {
          return p.visible && p.pose != 0 && ScreenRect(p).Contains(gx, gy);
        });
        if (!covered) return std::make_pair(gx, gy);
      }
    return std::nullopt;
  }

  // Every window's shape is its outline (or its rectangle), and the screen
  // shows the picture inside it and the desktop outside, except where
  // another shown window stands; a logical pixel is a scale × scale block.
  void ExpectShapesAndPixels() const {
    const int k = Scale();
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const Placement& p = expected[i];
      const std::vector<Rect> shape = desk.ShapeRectangles(windows[i], e2e::ShapeKind::Bounding);
      if (p.pose < 0) {
        EXPECT_EQ(ToRegion(shape), ToRegion({Rect{0, 0, ScreenRect(p).width, ScreenRect(p).height}})) << p.role;
        continue;
      }
      EXPECT_EQ(ToRegion(shape), ToRegion(ScaledOutline(p.pose, k))) << p.role;
    }
    // Wine paints a window some time after its shape is set: the screen is
    // read again until every pixel is right or the time is up, and the last
    // reading is the one judged.
    const auto deadline = Clock::now() + 5s;
    e2e::Capture screen = desk.GrabScreen();
    while (WrongPixels(screen, false) > 0 && Clock::now() < deadline) {
      std::this_thread::sleep_for(100ms);
      screen = desk.GrabScreen();
    }
    WrongPixels(screen, true);
  }

  // The pixels of the visible sprites that differ from their pictures inside
  // their outlines or from the desktop outside them; with report, each
  // sprite's count is a test failure and its first three pixels are named.
  int WrongPixels(const e2e::Capture& screen, bool report) const {
    const int k = Scale();
    int total = 0;
    for (const Placement& p : expected) {
      if (p.pose < 0 || !p.visible) continue;
      const auto bytes = assets::PoseBmp(p.pose);
      const auto picture = plat::DecodeBmp(bytes.data(), bytes.size());
      if (!picture) {
        ADD_FAILURE() << p.role << ": its picture does not decode";
        return 1;
      }
      const plat::Region outline = ToRegion(e2e::OutlineRects(p.pose));
      const Rect at = ScreenRect(p);
      const Rect work = desk.WorkArea();
      int wrong = 0;
      for (int y = 0; y < at.height; ++y)
        for (int x = 0; x < at.width; ++x) {
          const int gx = at.x + x, gy = at.y + y;
          const bool inside = outline.Contains(x / k, y / k);
          const bool other = std::any_of(expected.begin(), expected.end(), [&](const Placement& q) {
            return q.visible && &q != &p && ScreenRect(q).Contains(gx, gy);
          });
          // Below the work area the panel shows through, not the desktop.
          if (other || (!inside && !work.Contains(gx, gy))) continue;
          const std::uint32_t want = inside ? picture->At(x / k, y / k) : kDesktopColour;
          if (screen.At(gx, gy) != want && ++wrong <= 3 && report)
            ADD_FAILURE() << p.role << " pixel " << x << "," << y << " is " << std::hex << screen.At(gx, gy)
                          << ", expected " << want;
        }
      if (report) {
        EXPECT_EQ(wrong, 0) << p.role;
      }
      total += wrong;
    }
    return total;
  }

  void SaveScreenshot(const std::string& name) const {
    std::filesystem::create_directories(DOSUKOI_E2E_OUTPUT_DIR);
    desk.SavePng(std::string(DOSUKOI_E2E_OUTPUT_DIR) + "/" + name + ".png");
  }

  e2e::Desktop desk;
  std::unique_ptr<e2e::Program> game;
  std::vector<Placement> expected;
  std::vector<WindowId> windows;  // in the order of expected
};

using WineStageOnBottomPanel = WineStage;
using WineStageOnTopPanel = WineStage;

TEST_F(WineStageOnBottomPanel, TheFourStageWindowsStandWhereTheFormulasPutThemAboveThePanel) {
  ASSERT_LT(desk.WorkArea().bottom(), desk.Screen().bottom()) << "expected a panel at the bottom";
  // SetUp found each window at its place; four of them are shown.
  EXPECT_EQ(std::count_if(expected.begin(), expected.end(), [](const Placement& p) { return p.visible; }), 4);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(desk.Geometry(windows[i]), ScreenRect(expected[i])) << expected[i].role;
    EXPECT_EQ(desk.Viewable(windows[i]), expected[i].visible) << expected[i].role;
  }
  // The ring's lowest row covers the panel's top row.
  EXPECT_EQ(desk.Geometry(Of("FrmBase")).bottom(), desk.WorkArea().bottom() + 1);
  // Every window carries the program icon.
  for (const char* name : {"FrmBase", "frmPow", "FrmMbox", "frmPlayer"}) ExpectProgramIcon(desk, Of(name), name);
  SaveScreenshot("stage");
}

TEST_F(WineStageOnTopPanel, TheStageStandsOnTheScreensBottomEdge) {
  const Rect screen = desk.Screen();
  ASSERT_GT(desk.WorkArea().y, 0) << "expected a panel at the top";
  ASSERT_EQ(desk.WorkArea().bottom(), screen.bottom());
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(desk.Geometry(windows[i]), ScreenRect(expected[i])) << expected[i].role;
  EXPECT_EQ(desk.Geometry(Of("FrmBase")).bottom(), screen.bottom() + 1);
  EXPECT_EQ(desk.Geometry(Of("frmPlayer")).bottom(), screen.bottom() - 5);
}

TEST_F(WineStageOnBottomPanel, ShapesAreTheOutlineRecordsAndTheDesktopShowsOutsideThem) { ExpectShapesAndPixels(); }

// On a denser screen the platform scales the whole stage by a whole factor:
// 125 % and 150 % look like 100 %, 200 % doubles every pixel.
class WineStageAtDpi : public WineStage, public testing::WithParamInterface<int> {
 protected:
  int Dpi() const override { return GetParam(); }
};

TEST_P(WineStageAtDpi, StandsWhereTheFormulasPutItInLogicalPixelsWithItsShapesScaledToMatch) {
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(desk.Geometry(windows[i]), ScreenRect(expected[i])) << expected[i].role;
    EXPECT_EQ(desk.Viewable(windows[i]), expected[i].visible) << expected[i].role;
  }
  ExpectShapesAndPixels();
  SaveScreenshot("stage-" + std::to_string(Dpi()) + "dpi");
}

std::string DpiName(const testing::TestParamInfo<int>& c) { return std::to_string(c.param * 100 / 96) + "Percent"; }

INSTANTIATE_TEST_SUITE_P(Screens, WineStageAtDpi, testing::Values(120, 144, 192), DpiName);

struct RingClick {
  const char* name;
  bool opaque;
  bool opensMenu;
};

class RightClickOnTheRing : public WineStageOnBottomPanel, public testing::WithParamInterface<RingClick> {};

TEST_P(RightClickOnTheRing, OpensTheMenuOnlyOnAnOpaquePixel) {
  const auto pixel = RingPixel(GetParam().opaque);
  ASSERT_TRUE(pixel);
  const auto click = [&] { desk.ClickAt(pixel->first, pixel->second, 3); };
  const auto open = [&] { return !Menus().empty(); };
  // A click that opened nothing where it should is made again.
  bool opened = false;
  if (GetParam().opensMenu) {
    opened = e2e::ClickUntil(click, open, open, 30s);
  } else {
    click();
    opened = e2e::WaitUntil(open, 1500ms);
  }
  EXPECT_EQ(opened, GetParam().opensMenu);
  if (opened) SaveScreenshot("menu");
  desk.Key("Escape");
}

std::string CaseName(const testing::TestParamInfo<RingClick>& c) { return c.param.name; }

INSTANTIATE_TEST_SUITE_P(Pixels, RightClickOnTheRing,
                         testing::Values(RingClick{"Opaque", true, true}, RingClick{"Transparent", false, false}),
                         CaseName);

TEST_F(WineStageOnBottomPanel, ABoutIsSetUpStartedAndPlayedToContactWithTheMouse) {
  const Rect mbox = ScreenRect(Expected("FrmMbox"));
  const int cx = mbox.x + 10, cy = mbox.y + 5;
  // Set up: the face-off figure comes out.
  desk.ClickAt(cx, cy, 1);
  ASSERT_TRUE(e2e::WaitUntil([&] { return desk.Viewable(Of("FrmDisp")); }, 10s)) << "no bout was set up";
  // Start: a second later the wrestlers replace the face-off figure. A
  // click the set-up's last pump takes is lost; the start shows first in the
  // message box ("Click!" goes).
  const e2e::Capture waiting = desk.Grab(mbox);
  ASSERT_TRUE(e2e::ClickUntil([&] { desk.ClickAt(cx, cy, 1); }, [&] { return desk.ChangedSince(waiting); },
                              [&] { return !desk.Viewable(Of("FrmDisp")) && desk.Viewable(Of("frmCom")); }, 30s))
      << "the bout did not start";
  // Waggle until the wrestlers meet: the message box goes away at contact.
  bool contact = false;
  for (int i = 0; i < 120 && !contact; ++i) {
    desk.MouseMove(i % 2 ? 300 : 900, 300);
    contact = e2e::WaitUntil([&] { return !desk.Viewable(Of("FrmMbox")); }, 250ms);
  }
  if (!contact) SaveScreenshot("no-contact");
  EXPECT_TRUE(contact) << "the wrestlers never met";
  EXPECT_TRUE(game->Running());
}

TEST_F(WineStageOnBottomPanel, ExitFromTheMenuEndsTheProcessWithinASecondAndLeavesNoWindow) {
  // "終了" is the menu's last entry.
  Clock::time_point click;
  ChooseFromRingMenu([](const Rect& menu) { return menu.bottom() - 8; }, &click);
  if (HasFatalFailure()) return;
  const bool ended = e2e::WaitUntil([&] { return !game->Running(); }, 5s);
  const auto took = Clock::now() - click;
  ASSERT_TRUE(ended) << "the program did not end";
  RecordProperty("exit_ms", std::to_string(std::chrono::duration<double, std::milli>(took).count()));
  EXPECT_LT(took, 1s) << std::chrono::duration<double, std::milli>(took).count() << " ms";
  EXPECT_EQ(game->ExitStatus(), 0);
  EXPECT_TRUE(ViewableGameWindows().empty());
}

TEST_F(WineStageOnBottomPanel, TheVersionBoxIsCentredModalAndClosedByEnter) {
  // "バージョン情報" is the middle entry of the three.
  ChooseFromRingMenu([](const Rect& menu) { return menu.y + menu.height / 2; });
  if (HasFatalFailure()) return;
  const auto pixel = RingPixel(true);
  std::optional<WindowId> box;
  ASSERT_TRUE(e2e::WaitUntil(
      [&] {
        for (WindowId w : desk.AllWindows())
          if (IsGames(w) && desk.Viewable(w) && desk.StringProperty(w, "_NET_WM_NAME") == "バージョン情報") box = w;
        return box.has_value();
      },
      10s))
      << "no version box";
  // Its client area, 3945 × 1125 twips, centred on the screen.
  const Rect screen = desk.Screen();
  const auto px = [](double twips) { return int(std::lround(twips / e2e::kTwipsPerGamePixel)); };
  const double SW = screen.width * e2e::kTwipsPerGamePixel, SH = screen.height * e2e::kTwipsPerGamePixel;
  EXPECT_EQ(desk.Geometry(*box), (Rect{px(e2e::Halve(SW - 3945)), px((SH - 1125) / 2), px(3945), px(1125)}));
  EXPECT_FALSE(desk.OverrideRedirect(desk.TopLevel(*box))) << "a dialog of the window manager, with its frame";
  const std::vector<std::string> state = desk.NetWmState(*box);
  EXPECT_NE(std::find(state.begin(), state.end(), "_NET_WM_STATE_SKIP_TASKBAR"), state.end()) << "a taskbar button";
  ExpectProgramIcon(desk, *box, "frm_Version");
  SaveScreenshot("version-box");

  // Modal: the ring takes no right-click while the box is up. (Esc would
  // close the box too: it goes only to a menu that opened all the same.)
  desk.ClickAt(pixel->first, pixel->second, 3);
  EXPECT_FALSE(e2e::WaitUntil([&] { return !Menus().empty(); }, 1500ms)) << "the ring opened the menu";
  if (!Menus().empty()) desk.Key("Escape");

  // Enter presses OK, which unloads the box; then the ring answers again.
  ASSERT_TRUE(e2e::WaitUntil([&] { return wine_e2e::HasKeyboard(desk, *box); }, 5s))
      << "the box never had the keyboard";
  ASSERT_TRUE(desk.Viewable(*box)) << "the box closed before Enter";
  desk.Key("Return");
  EXPECT_TRUE(e2e::WaitUntil([&] { return !desk.Viewable(*box); }, 5s)) << "Enter did not close the box";
  desk.ClickAt(pixel->first, pixel->second, 3);
  EXPECT_TRUE(e2e::WaitUntil([&] { return !Menus().empty(); }, 10s)) << "the ring stayed blocked";
  desk.Key("Escape");
}

TEST_F(WineStageOnBottomPanel, ASecondStartFindsTheFirstAndShowsNothing) {
  const std::size_t before = ViewableGameWindows().size();
  e2e::Program second(DOSUKOI_WINE_ENV, {"--prefix", DOSUKOI_WINE_PREFIX, DOSUKOI_WIN_EXE});
  ASSERT_TRUE(e2e::WaitUntil([&] { return !second.Running(); }, 30s));
  EXPECT_EQ(second.ExitStatus(), 3);
  EXPECT_EQ(ViewableGameWindows().size(), before);
  EXPECT_TRUE(game->Running());
}

}  // namespace
