// What every platform does for the game, stated once: a typed test suite
// run against each platform through a small adapter of its own. The
// adapter makes the platform and its forms, drives the input as that
// platform can be driven (a scheduled event, XTEST, SendInput), pumps by the
// platform's own clock, and reads back what the window system has. What is
// one platform's own stays in that platform's tests.
//
// An adapter A has:
//   plat::PlatformBase& P();
//   plat::Form& Make(name, ContractRect pixels, colour, border);  // hidden, kept by the adapter
//   void RefuseShapes(bool);            // the window system refuses every shape
//   plat::HWND ForeignWindow();         // a window of the screen that is not the program's
//   bool PumpUntil(cond, timeout);      // runs the platform's events until cond holds
//   void Click(plat::Form&, x, y);      // the left button at a pixel of the window
//   void PressEnter(plat::Form&);       // Enter, with the form holding the keyboard
//   void CloseBox(plat::Form&);         // the close box of the form's title bar
//   ContractRect Placed(plat::Form&);   // the window's client area as the window system has it, in pixels
//   std::vector<ContractRect> Shape(plat::Form&);  // its shape, relative to it: its rectangle without one
//   bool Shown(plat::HWND);             // the window is on the screen (false once it is gone)
//   int Slack();                        // ticks a real clock may gain or lose in a third of a second (0: virtual)
// and is default-constructible; it undoes everything it made when it goes.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <ostream>
#include <vector>

#include "platform/platform_base.h"

namespace contract {

using namespace std::chrono_literals;

struct ContractRect {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const ContractRect&, const ContractRect&) = default;
  friend std::ostream& operator<<(std::ostream& os, const ContractRect& r) {
    return os << r.x << "," << r.y << " " << r.width << "x" << r.height;
  }
};

template <class Adapter>
class PlatformContract : public ::testing::Test {
 protected:
  double TPPX() { return adapter.P().Screen().twipsPerPixelX; }
  double TPPY() { return adapter.P().Screen().twipsPerPixelY; }
  void PumpFor(std::chrono::milliseconds ms) {
    adapter.PumpUntil([] { return false; }, ms);
  }
  Adapter adapter;
};

TYPED_TEST_SUITE_P(PlatformContract);

TYPED_TEST_P(PlatformContract, ARefusedShapeLeavesTheRegionWithTheCallerAndTheWindowAsItWas) {
  auto& a = this->adapter;
  plat::PlatformBase& p = a.P();
  plat::Form& shown = a.Make("Refused", {100, 100, 40, 20}, plat::RGB(0, 0, 255), plat::Border::None);
  shown.Show();
  ASSERT_TRUE(a.PumpUntil([&] { return a.Shown(shown.hwnd()); }, 5s));
  plat::Form& unloaded = a.Make("Unloaded", {100, 200, 40, 20}, plat::RGB(0, 0, 255), plat::Border::None);
  const plat::HWND gone = unloaded.hwnd();
  unloaded.Unload();
  const struct {
    const char* name;
    plat::HWND window;
    bool refused;  // by the window system itself
  } cases[] = {
      {"the window system refuses it", shown.hwnd(), true},
      {"no window", 0, false},
      {"an unloaded form", gone, false},
      {"a window not of the program", a.ForeignWindow(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    a.RefuseShapes(c.refused);
    const plat::HRGN rgn = p.CreateRectRgn(0, 0, 10, 10);
    EXPECT_EQ(p.SetWindowRgn(c.window, rgn, true), 0);
    EXPECT_EQ(p.LiveRegionCount(), 1);
    EXPECT_EQ(p.WindowOwnedRegionCount(), 0);
    // Still the caller's: it can be used and deleted.
    const plat::HRGN other = p.CreateRectRgn(5, 0, 20, 10);
    EXPECT_EQ(p.CombineRgn(rgn, rgn, other, plat::RGN_OR), plat::SIMPLEREGION);
    ASSERT_NE(p.RegionOf(rgn), nullptr);
    EXPECT_EQ(p.RegionOf(rgn)->Rects(), (std::vector<plat::RECT>{{0, 0, 20, 10}}));
    EXPECT_TRUE(p.DeleteObject(rgn));
    EXPECT_TRUE(p.DeleteObject(other));
    EXPECT_EQ(p.LiveRegionCount(), 0);
    a.RefuseShapes(false);
  }
  EXPECT_TRUE(a.PumpUntil(
      [&] {
        return a.Shape(shown) == std::vector<ContractRect>{{0, 0, 40, 20}};
      },
      1s))
      << "the window lost its rectangle";
}

TYPED_TEST_P(PlatformContract, UnloadReleasesTheWindowsRegionAndLaterCallsDoNothing) {
  auto& a = this->adapter;
  plat::PlatformBase& p = a.P();
  plat::Form& f = a.Make("Unloaded", {100, 100, 40, 20}, plat::RGB(0, 0, 255), plat::Border::None);
  plat::Label* label = f.AddLabel({"Label1", "text", 0, 0, 20 * this->TPPX(), 10 * this->TPPY(), {"Arial", 9, false}});
  plat::Timer* timer = f.AddTimer("Timer1", 20);
  int ticks = 0;
  timer->Tick = [&] { ++ticks; };
  f.Show();
  ASSERT_TRUE(a.PumpUntil([&] { return a.Shown(f.hwnd()); }, 5s));
  ASSERT_EQ(p.SetWindowRgn(f.hwnd(), p.CreateRectRgn(0, 0, 10, 10), true), 1);
  EXPECT_EQ(p.WindowOwnedRegionCount(), 1);
  const plat::HWND hwnd = f.hwnd();
  f.Unload();
  EXPECT_EQ(p.WindowOwnedRegionCount(), 0);
  EXPECT_EQ(p.LiveRegionCount(), 0);
  EXPECT_EQ(f.hwnd(), 0u);
  EXPECT_FALSE(f.Loaded());
  EXPECT_TRUE(a.PumpUntil([&] { return !a.Shown(hwnd); }, 5s)) << "the window stayed on the screen";

  f.Move(500, 500);
  f.Show();
  label->SetCaption("later");
  timer->SetEnabled(true);
  this->PumpFor(100ms);
  EXPECT_EQ(f.Left(), 0);
  EXPECT_EQ(f.Width(), 0);
  EXPECT_FALSE(f.Visible());
  EXPECT_EQ(label->Caption(), "");
  EXPECT_FALSE(timer->Enabled());
  EXPECT_EQ(ticks, 0);
  EXPECT_NE(f.AddLabel({}), nullptr);
}

TYPED_TEST_P(PlatformContract, AModalFormBlocksTheOthersUntilItIsUnloadedAndShowModalReturnsAtOnce) {
  auto& a = this->adapter;
  plat::Form& stage = a.Make("Blocked", {100, 400, 40, 40}, plat::RGB(255, 255, 255), plat::Border::None);
  plat::Form& modal = a.Make("Modal", {300, 400, 60, 40}, plat::RGB(255, 255, 255), plat::Border::FixedDialog);
  int stageClicks = 0, modalClicks = 0;
  stage.MouseDown = [&](int) { ++stageClicks; };
  modal.MouseDown = [&](int) { ++modalClicks; };
  stage.Show();
  ASSERT_TRUE(a.PumpUntil([&] { return a.Shown(stage.hwnd()); }, 5s));
  modal.ShowModal();  // returns at once: this line is reached
  ASSERT_TRUE(a.PumpUntil([&] { return a.Shown(modal.hwnd()); }, 5s));
  // A form made while the box is up is blocked as well.
  plat::Form& later = a.Make("Later", {100, 500, 40, 40}, plat::RGB(255, 255, 255), plat::Border::None);
  int laterClicks = 0;
  later.MouseDown = [&](int) { ++laterClicks; };
  later.Show();
  ASSERT_TRUE(a.PumpUntil([&] { return a.Shown(later.hwnd()); }, 5s));
  this->PumpFor(200ms);
  a.Click(stage, 20, 20);
  a.Click(later, 20, 20);
  a.Click(modal, 20, 20);
  ASSERT_TRUE(a.PumpUntil([&] { return modalClicks == 1; }, 5s)) << "the modal form took no click";
  this->PumpFor(100ms);
  EXPECT_EQ(stageClicks, 0) << "a form the modal one blocks took a click";
  EXPECT_EQ(laterClicks, 0) << "a form made under the modal one took a click";
  modal.Unload();
  this->PumpFor(100ms);
  a.Click(stage, 20, 20);
  a.Click(later, 20, 20);
  EXPECT_TRUE(a.PumpUntil([&] { return stageClicks == 1 && laterClicks == 1; }, 5s))
      << "the unloaded modal form still blocks";
}

TYPED_TEST_P(PlatformContract, EnterPressesTheDefaultButtonOnlyAndTheCloseBoxOnlyAsks) {
  auto& a = this->adapter;
  const double x = this->TPPX(), y = this->TPPY();
  plat::Form& box = a.Make("VersionBox", {400, 300, 263, 75}, plat::RGB(255, 255, 255), plat::Border::FixedDialog);
  plat::CommandButton* ok = box.AddButton({"Command1", "OK", 205 * x, 32 * y, 53 * x, 23 * y, true});
  plat::CommandButton* other = box.AddButton({"Command2", "No", 100 * x, 32 * y, 53 * x, 23 * y, false});
  int oks = 0, others = 0, asked = 0;
  ok->Click = [&] { ++oks; };
  other->Click = [&] { ++others; };
  box.QueryClose = [&] { ++asked; };
  box.ShowModal();
  ASSERT_TRUE(a.PumpUntil([&] { return a.Shown(box.hwnd()); }, 5s));
  a.PressEnter(box);
  EXPECT_TRUE(a.PumpUntil([&] { return oks == 1; }, 5s)) << "Enter did not press the default button";
  a.CloseBox(box);
  EXPECT_TRUE(a.PumpUntil([&] { return asked == 1; }, 5s)) << "the close box did not ask";
  this->PumpFor(100ms);
  EXPECT_EQ(oks, 1);
  EXPECT_EQ(others, 0);
  EXPECT_TRUE(box.Loaded()) << "the close box unloaded the form by itself";
  EXPECT_TRUE(a.Shown(box.hwnd()));
}

TYPED_TEST_P(PlatformContract, ATimerTicksAtItsIntervalWhileEnabledAndStopsWithItsForm) {
  auto& a = this->adapter;
  plat::Form& f = a.Make("Timers", {0, 0, 10, 10}, plat::RGB(255, 255, 255), plat::Border::None);
  plat::Timer* t = f.AddTimer("Timer1", 50);
  int ticks = 0;
  t->Tick = [&] { ++ticks; };
  EXPECT_FALSE(t->Enabled());
  EXPECT_EQ(t->Interval(), 50);
  this->PumpFor(120ms);
  EXPECT_EQ(ticks, 0) << "a timer ticked before it was enabled";
  t->SetEnabled(true);
  EXPECT_TRUE(t->Enabled());
  this->PumpFor(30ms);
  t->SetEnabled(true);  // enabling an enabled timer does not restart it
  this->PumpFor(295ms);
  // Six intervals, give or take what a real clock may gain or lose.
  EXPECT_GE(ticks, 6 - a.Slack());
  EXPECT_LE(ticks, 6 + a.Slack());
  t->SetEnabled(false);
  const int stopped = ticks;
  this->PumpFor(120ms);
  EXPECT_EQ(ticks, stopped) << "a disabled timer ticked";
  t->SetEnabled(true);
  f.Unload();
  this->PumpFor(120ms);
  EXPECT_EQ(ticks, stopped) << "a timer ticked after its form was unloaded";
  EXPECT_FALSE(t->Enabled());
}

TYPED_TEST_P(PlatformContract, TwipsBecomeTheNearestPixelsAndReadBackAsSet) {
  auto& a = this->adapter;
  struct Case {
    double left, top, width, height;  // in pixels × the twips-per-pixel factor
  };
  const std::vector<Case> cases = {
      {100, 200, 32, 34}, {100.4, 200.6, 31.6, 34.4}, {0.5, 1.5, 32.5, 34},  // halves round away from zero
      {-4, 0, 32, 34},                                                       // left of the primary screen
      {0, 0, 1, 1},       {512.49, 77.51, 76, 13},
  };
  plat::Form& f = a.Make("Twips", {0, 0, 10, 10}, plat::RGB(255, 255, 255), plat::Border::None);
  f.Show();
  for (const Case& c : cases) {
    const double left = c.left * this->TPPX(), top = c.top * this->TPPY();
    const double width = c.width * this->TPPX(), height = c.height * this->TPPY();
    f.SetHeight(height);
    f.SetWidth(width);
    f.Move(left, top);
    EXPECT_EQ(f.Left(), left);
    EXPECT_EQ(f.Top(), top);
    EXPECT_EQ(f.Width(), width);
    EXPECT_EQ(f.Height(), height);
    const ContractRect want{int(std::lround(c.left)), int(std::lround(c.top)), int(std::lround(c.width)),
                            int(std::lround(c.height))};
    EXPECT_TRUE(a.PumpUntil([&] { return a.Placed(f) == want; }, 3s)) << "have " << a.Placed(f) << ", want " << want;
  }
}

REGISTER_TYPED_TEST_SUITE_P(PlatformContract, ARefusedShapeLeavesTheRegionWithTheCallerAndTheWindowAsItWas,
                            UnloadReleasesTheWindowsRegionAndLaterCallsDoNothing,
                            AModalFormBlocksTheOthersUntilItIsUnloadedAndShowModalReturnsAtOnce,
                            EnterPressesTheDefaultButtonOnlyAndTheCloseBoxOnlyAsks,
                            ATimerTicksAtItsIntervalWhileEnabledAndStopsWithItsForm,
                            TwipsBecomeTheNearestPixelsAndReadBackAsSet);

}  // namespace contract
