// The popup menu of dosukoi.exe in the ending's pauses, under Wine: a
// right-click at set moments after a bout is decided (the bear winning
// while the pointer stands still), or a menu opened during the bout and held
// across the decision, must give a drawn menu by the next pump at the
// latest; the menu must stay up while the game shows the next bout's
// windows, and its pick must be carried out: the version box comes up in
// front with the keyboard.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "desktop.h"
#include "outline_rects.h"
#include "platform/region.h"
#include "sprites/outlines.h"
#include "sprites/poses.h"
#include "wine_windows.h"

namespace {

using e2e::Rect;
using e2e::WindowId;
using namespace std::chrono_literals;

constexpr double kTwipsPerPixel = 15;

double Round(double v) { return std::nearbyint(v); }
double Halve(double x) { return std::trunc(Round(x) / 2); }
int Px(double twips) { return int(Round(twips / kTwipsPerPixel)); }
Rect Pixels(double left, double top, double width, double height) { return {Px(left), Px(top), Px(width), Px(height)}; }

struct PhaseCase {
  const char* name;
  int msAfterDecision;  // -1: opened during the bout and held across the decision
};

void PrintTo(const PhaseCase& c, std::ostream* os) { *os << c.name; }

class MenuInTheEnding : public testing::TestWithParam<PhaseCase> {
 protected:
  void SetUp() override {
    sprites::RGN_LoadData();
    desk.MouseMove(5, 5);
    game = std::make_unique<e2e::Program>(DOSUKOI_WINE_ENV,
                                          std::vector<std::string>{"--prefix", DOSUKOI_WINE_PREFIX, DOSUKOI_WIN_EXE});
    const double SW = desk.Screen().width * kTwipsPerPixel;
    const double B = Round(desk.WorkArea().bottom() * kTwipsPerPixel);
    const double groundTop = Round(B - 510 - 5 * kTwipsPerPixel);
    ringAt = Pixels(Halve(SW - 1140), B - 195 + kTwipsPerPixel, 1140, 195);
    mboxAt = Pixels(Halve(SW - 1575), B - 390 - 48 * kTwipsPerPixel, 1575, 390);
    const Rect bearAt = Pixels(Halve(SW) - 60, groundTop, 480, 510);
    const Rect dispAt = Pixels(Halve(SW - 690), groundTop, 690, 510);
    const bool found = e2e::WaitUntil(
        [&] {
          ring = wine_e2e::FindAt(desk, ringAt);
          mbox = wine_e2e::FindAt(desk, mboxAt);
          bear = wine_e2e::FindAt(desk, bearAt);
          disp = wine_e2e::FindAt(desk, dispAt);
          return disp && ring && mbox && bear && desk.Viewable(*ring) && desk.Viewable(*mbox);
        },
        60s);
    ASSERT_TRUE(found) << "the stage never came up";
    for (WindowId w : desk.AllWindows())
      if (wine_e2e::IsGames(desk, w)) stage.insert(w);
  }

  void TearDown() override {
    if (HasFailure()) desk.SavePng(std::string(DOSUKOI_E2E_OUTPUT_DIR) + "/menu-ending-" + GetParam().name + ".png");
    e2e::Run({DOSUKOI_WINE_ENV, "--prefix", DOSUKOI_WINE_PREFIX, "wineserver", "-k"});
    e2e::Run({DOSUKOI_WINE_ENV, "--prefix", DOSUKOI_WINE_PREFIX, "wineserver", "-w"});
    if (game) game->Kill();
  }

  // The game's viewable menus: popups that are not the stage's windows,
  // nor the one-pixel window that holds the keyboard while a menu is open.
  std::vector<WindowId> Menus() const {
    std::vector<WindowId> out;
    for (WindowId w : desk.ViewablePopups())
      if (wine_e2e::IsGames(desk, w) && desk.Geometry(w).width > 1 && stage.count(w) == 0) out.push_back(w);
    return out;
  }

  // Right-clicks an opaque pixel near the ring's left end, clear of the wrestlers.
  void RightClickTheRing() {
    const plat::Region shape = [] {
      std::vector<plat::RECT> rects;
      for (const Rect& r : e2e::OutlineRects(0)) rects.push_back({r.x, r.y, r.right(), r.bottom()});
      return plat::Region::FromRects(rects);
    }();
    const int y = ringAt.height - 4;
    for (int x = 0; x < ringAt.width; ++x)
      if (shape.Contains(x, y) && shape.Contains(x + 2, y)) {
        desk.ClickAt(ringAt.x + x + 2, ringAt.y + y, 3);
        return;
      }
  }

  // The menu's pixels show more than one colour: its items are drawn.
  bool Drawn(WindowId menu) const {
    const Rect r = desk.Geometry(menu);
    const e2e::Capture shot = desk.Grab(r);
    std::set<std::uint32_t> colours;
    for (int y = r.y; y < r.bottom(); y += 2)
      for (int x = r.x; x < r.right(); x += 2) colours.insert(shot.At(x, y));
    return colours.size() >= 2;
  }

  std::optional<WindowId> VersionBox() const {
    for (WindowId w : desk.AllWindows())
      if (wine_e2e::IsGames(desk, w) && desk.Viewable(w) && desk.StringProperty(w, "_NET_WM_NAME") == "バージョン情報")
        return w;
    return std::nullopt;
  }

  void ClickMbox() { desk.ClickAt(mboxAt.x + 10, mboxAt.y + 5, 1); }

  // From rest: the bout set up and started, the wrestlers shown.
  void StartABout() {
    ClickMbox();
    ASSERT_TRUE(e2e::WaitUntil([&] { return desk.Viewable(*disp); }, 10s)) << "no bout was set up";
    // The set-up writes its state after its last pump.
    std::this_thread::sleep_for(300ms);
    ClickMbox();
    ASSERT_TRUE(e2e::WaitUntil([&] { return desk.Viewable(*bear) && !desk.Viewable(*disp); }, 10s))
        << "the bout did not start";
  }

  bool BearWins() const {
    return desk.ShapeRectangles(*bear, e2e::ShapeKind::Bounding) == e2e::OutlineRects(sprites::kBearPushing);
  }

  e2e::Desktop desk;
  std::unique_ptr<e2e::Program> game;
  Rect ringAt, mboxAt;
  std::optional<WindowId> ring, mbox, bear, disp;
  std::set<WindowId> stage;  // every window of the game before any menu
};

TEST_P(MenuInTheEnding, OpensDrawnStaysUpWhileTheNextBoutIsSetUpAndItsPickBringsTheVersionBoxToTheFront) {
  ASSERT_NO_FATAL_FAILURE(StartABout());
  // With the pointer still the bear closes the gap and wins.
  ASSERT_TRUE(e2e::WaitUntil([&] { return !desk.Viewable(*mbox); }, 60s)) << "the wrestlers never met";
  const bool held = GetParam().msAfterDecision < 0;
  if (held) {
    RightClickTheRing();
    ASSERT_TRUE(e2e::WaitUntil([&] { return Menus().size() == 1; }, 5s)) << "no menu during the bout";
  }
  ASSERT_TRUE(e2e::WaitUntil([&] { return BearWins(); }, 90s)) << "the bout was never decided";
  if (!held) {
    std::this_thread::sleep_for(std::chrono::milliseconds(GetParam().msAfterDecision));
    RightClickTheRing();
  }
  // The pauses last two seconds at most: the next pump comes within them.
  ASSERT_TRUE(e2e::WaitUntil([&] { return Menus().size() == 1; }, 5s)) << "no menu by the next pump";
  const WindowId menu = Menus().front();
  EXPECT_TRUE(e2e::WaitUntil([&] { return Drawn(menu); }, 3s)) << "the menu was never drawn";
  // The result shows, then the next bout is set up; the menu stays.
  ASSERT_TRUE(e2e::WaitUntil([&] { return desk.Viewable(*disp); }, 10s)) << "the next bout was not set up";
  std::this_thread::sleep_for(300ms);
  ASSERT_EQ(Menus(), std::vector<WindowId>{menu}) << "the menu went when the game showed its windows";
  EXPECT_TRUE(Drawn(menu));
  // Up from no selection goes to the last item, wrapping round; once more
  // is バージョン情報.
  desk.Key("Up");
  desk.Key("Up");
  desk.Key("Return");
  std::optional<WindowId> box;
  ASSERT_TRUE(e2e::WaitUntil([&] { return (box = VersionBox()).has_value(); }, 5s)) << "the pick was lost";
  EXPECT_TRUE(e2e::WaitUntil([&] { return wine_e2e::HasKeyboard(desk, *box); }, 5s))
      << "the version box is not in front";
  desk.Key("Escape");
  EXPECT_TRUE(e2e::WaitUntil([&] { return !VersionBox(); }, 5s)) << "Esc did not close the box";
}

std::string PhaseName(const testing::TestParamInfo<PhaseCase>& c) { return c.param.name; }

INSTANTIATE_TEST_SUITE_P(Moments, MenuInTheEnding,
                         testing::Values(PhaseCase{"AtTheDecision", 0}, PhaseCase{"HalfASecondAfter", 500},
                                         PhaseCase{"OneAndAHalfSecondsAfter", 1500},
                                         PhaseCase{"ThreeSecondsAfter", 3000}, PhaseCase{"HeldAcrossTheDecision", -1}),
                         PhaseName);

}  // namespace
