// The popup menu of dosukoi.exe in the ending's pauses, under Wine: a
// right-click at set moments after a bout is decided (the bear winning
// while the pointer stands still), or a menu opened during the bout and held
// across the decision, must give a drawn menu by the next pump at the
// latest; the menu must stay up while the game shows the next bout's
// windows, and its pick must be carried out: the version box comes up in
// front with the keyboard.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "desktop.h"
#include "outline_rects.h"
#include "sprites/poses.h"
#include "wine_windows.h"

namespace {

using e2e::Rect;
using e2e::WindowId;
using namespace std::chrono_literals;

struct PhaseCase {
  const char* name;
  int msAfterDecision;  // -1: opened during the bout and held across the decision
};

void PrintTo(const PhaseCase& c, std::ostream* os) { *os << c.name; }

class MenuInTheEnding : public wine_e2e::StageFixture, public testing::WithParamInterface<PhaseCase> {
 protected:
  void TearDown() override {
    if (HasFailure()) desk.SavePng(std::string(DOSUKOI_E2E_OUTPUT_DIR) + "/menu-ending-" + GetParam().name + ".png");
    StageFixture::TearDown();
  }

  // Right-clicks an opaque pixel of the ring.
  void RightClickTheRing() {
    const auto [x, y] = RingPixel();
    desk.ClickAt(x, y, 3);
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
